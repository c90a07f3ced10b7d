#include "survey/CorrectionField.h"

#include <Eigen/Core>
#include <Eigen/LU>  // the 3 x 3 inverse
#include <algorithm>
#include <cmath>

namespace survey {

int polynomialTermCount(int order) { return (order + 1) * (order + 2) * (order + 3) / 6; }

namespace {

constexpr PolynomialExponents makeExponents() {
    PolynomialExponents list{};
    size_t t = 0;
    for (int degree = 0; degree <= kMaxPolynomialOrder; ++degree) {
        for (int i = degree; i >= 0; --i) {
            for (int j = degree - i; j >= 0; --j) list[t++] = {i, j, degree - i - j};
        }
    }
    return list;
}

constexpr PolynomialExponents kExponents = makeExponents();

// Newton's steps to undo a distortion: each squares the error, so from the largest the fit
// allows a few reach the tolerance; the bound only guards the loop.
constexpr int kMaxNewtonSteps = 12;
constexpr double kNewtonToleranceFeet = 1e-8;
static_assert(kExponents[kMaxPolynomialTerms - 1][2] == kMaxPolynomialOrder,
              "the table ends with z to the highest order");

}  // namespace

const PolynomialExponents& polynomialExponents() { return kExponents; }

namespace {

// The position's place in the field's box, from 0 to 1 along each axis.
void placeInBox(const CorrectionField& field, const double position[3], double within[3]) {
    for (int k = 0; k < 3; ++k) {
        within[k] = std::clamp(
            (position[k] - field.lowFeet[k]) / (field.highFeet[k] - field.lowFeet[k]), 0.0, 1.0);
    }
}

}  // namespace

void CorrectionField::polynomialTermsAt(const double position[3],
                                        double terms[kMaxPolynomialTerms]) const {
    double within[3];
    placeInBox(*this, position, within);
    double powers[3][kMaxPolynomialOrder + 1];
    for (int k = 0; k < 3; ++k) {
        const double u = 2 * within[k] - 1;
        powers[k][0] = 1;
        for (int e = 1; e <= order; ++e) powers[k][e] = powers[k][e - 1] * u;
    }
    const int count = polynomialTermCount(order);
    for (int t = 0; t < count; ++t) {
        const std::array<int, 3>& e = kExponents[size_t(t)];
        terms[t] = powers[0][e[0]] * powers[1][e[1]] * powers[2][e[2]];
    }
}

void CorrectionField::distortionAt(const double position[3], double distortion[3],
                                   double jacobian[9]) const {
    double within[3];
    placeInBox(*this, position, within);
    // Powers of u and their derivatives by the position (feet): u = 2 within - 1, so
    // du/dp = 2 / (high - low), and 0 where the box clamps the position.
    double powers[3][kMaxPolynomialOrder + 1];
    double slopes[3][kMaxPolynomialOrder + 1];
    for (int k = 0; k < 3; ++k) {
        const double u = 2 * within[k] - 1;
        const bool clamped = within[k] <= 0 || within[k] >= 1;
        const double chain = clamped ? 0 : 2 / (highFeet[k] - lowFeet[k]);
        powers[k][0] = 1;
        slopes[k][0] = 0;
        for (int e = 1; e <= order; ++e) {
            powers[k][e] = powers[k][e - 1] * u;
            slopes[k][e] = e * powers[k][e - 1] * chain;
        }
    }
    for (int i = 0; i < 3; ++i) distortion[i] = 0;
    for (int i = 0; i < 9; ++i) jacobian[i] = 0;
    const size_t count = coefficients.size() / 3;
    for (size_t t = 0; t < count; ++t) {
        const std::array<int, 3>& e = kExponents[t];
        const double value = powers[0][e[0]] * powers[1][e[1]] * powers[2][e[2]];
        const double slope[3] = {slopes[0][e[0]] * powers[1][e[1]] * powers[2][e[2]],
                                 powers[0][e[0]] * slopes[1][e[1]] * powers[2][e[2]],
                                 powers[0][e[0]] * powers[1][e[1]] * slopes[2][e[2]]};
        for (int i = 0; i < 3; ++i) {
            const double c = coefficients[3 * t + size_t(i)];
            distortion[i] += value * c;
            for (int j = 0; j < 3; ++j) jacobian[3 * i + j] += slope[j] * c;
        }
    }
}

void CorrectionField::undoDistortion(const double measured[3], double displacement[3]) const {
    // Newton's method on u + d(u) = measured, from u = measured. The fit makes sure that
    // d changes by less than half the distance moved, so I + J is far from singular and a
    // few steps reach the double's precision.
    const Eigen::Vector3d target(measured[0], measured[1], measured[2]);
    Eigen::Vector3d u = target;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        double d[3];
        double jacobian[9];
        const double at[3] = {u[0], u[1], u[2]};
        distortionAt(at, d, jacobian);
        const Eigen::Vector3d residual = u + Eigen::Vector3d(d[0], d[1], d[2]) - target;
        const Eigen::Matrix3d slope =
            Eigen::Matrix3d::Identity() +
            Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(jacobian);
        const Eigen::Vector3d change = slope.inverse() * residual;
        u -= change;
        // The step just taken is far larger than the error it leaves.
        if (change.cwiseAbs().maxCoeff() <= kNewtonToleranceFeet) break;
    }
    for (int k = 0; k < 3; ++k) displacement[k] = u[k] - measured[k];
}

void CorrectionField::displacementAt(const double position[3], double displacement[3]) const {
    displacement[0] = displacement[1] = displacement[2] = 0;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(position[k])) return;
    }
    if (kind == CorrectionKind::Polynomial) {
        undoDistortion(position, displacement);
        return;
    }

    // The position within the box, from 0 to 1 along each axis.
    double within[3];
    placeInBox(*this, position, within);
    // Grid: the cell holding the position and the position's place in it.
    int cell[3];
    double fraction[3];
    for (int k = 0; k < 3; ++k) {
        const double scaled = within[k] * (nodes[k] - 1);
        cell[k] = std::min(static_cast<int>(scaled), nodes[k] - 2);
        fraction[k] = scaled - cell[k];
    }
    for (int corner = 0; corner < 8; ++corner) {
        double weight = 1;
        size_t node = 0;
        size_t stride = 1;
        for (int k = 0; k < 3; ++k) {
            const int step = (corner >> k) & 1;
            weight *= step ? fraction[k] : 1 - fraction[k];
            node += stride * size_t(cell[k] + step);
            stride *= size_t(nodes[k]);
        }
        for (int k = 0; k < 3; ++k) displacement[k] += weight * displacements[3 * node + size_t(k)];
    }
}

void CorrectionField::correct(double position[3]) const {
    double displacement[3];
    displacementAt(position, displacement);
    for (int k = 0; k < 3; ++k) position[k] += displacement[k];
}

}  // namespace survey
