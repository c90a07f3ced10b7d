#include "survey/CorrectionField.h"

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

void CorrectionField::displacementAt(const double position[3], double displacement[3]) const {
    // The position within the box, from 0 to 1 along each axis.
    displacement[0] = displacement[1] = displacement[2] = 0;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(position[k])) return;
    }
    double within[3];
    placeInBox(*this, position, within);

    if (kind == CorrectionKind::Polynomial) {
        double terms[kMaxPolynomialTerms];
        polynomialTermsAt(position, terms);
        const size_t count = coefficients.size() / 3;
        for (size_t t = 0; t < count; ++t) {
            for (int k = 0; k < 3; ++k) {
                displacement[k] += terms[t] * coefficients[3 * t + size_t(k)];
            }
        }
        return;
    }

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
