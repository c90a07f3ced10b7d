// The alignment fitted together with a polynomial distortion that vanishes at the unit's
// origin (the transmitter) with its slope: fitAlignedCorrection with
// CorrectionOptions::withAlignment.
#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "survey/CorrectionFit.h"

namespace survey {

namespace {

using Points = std::vector<Eigen::Vector3d>;

// The Gauss-Newton steps end when no true position moves by more than this in a step; each
// step gains as much as the distortion is smaller than the room, so a set that needs more
// steps than the bound cannot tell the frame from the distortion.
constexpr double kSettledFeet = 1e-10;
constexpr int kMaxRounds = 50;
// The first terms of polynomialExponents() left out: the constant and the three linear ones,
// which are the alignment's.
constexpr int kAlignmentTerms = 4;

// The terms of u / scale from term first (polynomialExponents() order) up to order.
Eigen::RowVectorXd termsOf(const Eigen::Vector3d& u, double scale, int order, int first) {
    const Eigen::Vector3d v = u / scale;
    double powers[3][kMaxPolynomialOrder + 1];
    for (int k = 0; k < 3; ++k) {
        powers[k][0] = 1;
        for (int e = 1; e <= order; ++e) powers[k][e] = powers[k][e - 1] * v[k];
    }
    const int count = polynomialTermCount(order);
    Eigen::RowVectorXd row(count - first);
    const PolynomialExponents& exponents = polynomialExponents();
    for (int t = first; t < count; ++t) {
        const std::array<int, 3>& e = exponents[size_t(t)];
        row[t - first] = powers[0][e[0]] * powers[1][e[1]] * powers[2][e[2]];
    }
    return row;
}

// The terms of degree 2 to order of u / scale: the distortion's.
Eigen::RowVectorXd originTerms(const Eigen::Vector3d& u, double scale, int order) {
    return termsOf(u, scale, order, kAlignmentTerms);
}

// The smallest singular value of the matrix, its columns scaled to unit length, as a share of
// the largest (0 for a zero column).
double spanRatio(const Eigen::MatrixXd& design) {
    const Eigen::VectorXd lengths = design.colwise().norm().transpose();
    if (!(lengths.minCoeff() > 0)) return 0;
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(design * lengths.cwiseInverse().asDiagonal());
    const Eigen::VectorXd& singular = svd.singularValues();
    return singular[singular.size() - 1] / singular[0];
}

// One Gauss-Newton step of the joint least squares. With v_i = R^T (host_i - offset) / scale
// the unit's true positions by the current frame, the residual m_i - v_i - D phi(v_i) is
// linear in a small turn w of the frame (R becomes R exp([w]x), v_i moves by v_i x w), a
// change of the offset (v_i moves by -R^T dt / scale), a change of the scale's logarithm
// (v_i moves by -v_i ds) and the distortion's coefficients D. The terms phi are taken at the
// current v_i: their own change is of the distortion's size times the step, which the next
// step takes up.
struct StepResult {
    bool good = false;
    double change = 0;  // the largest move of a true position the step makes, feet
};

StepResult gaussNewtonStep(const Points& measured, const Points& host, double termScale, int order,
                           bool withScale, RigidFit& frame, Eigen::MatrixXd& coefficients,
                           std::string& problem) {
    const int count = int(measured.size());
    const int terms = polynomialTermCount(order) - kAlignmentTerms;
    const int frameUnknowns = withScale ? 7 : 6;
    Eigen::MatrixXd design = Eigen::MatrixXd::Zero(3 * count, frameUnknowns + 3 * terms);
    Eigen::VectorXd residual(3 * count);
    Points truth(static_cast<size_t>(count));
    const Eigen::Matrix3d back = frame.rotation.transpose() / frame.scale;
    for (int i = 0; i < count; ++i) {
        const Eigen::Vector3d v = frame.toUnit(host[size_t(i)]);
        truth[size_t(i)] = v;
        const Eigen::RowVectorXd phi = originTerms(v, termScale, order);
        Eigen::Matrix3d cross;
        cross << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
        // m - v ~ v x w - R^T dt / scale - v ds + D phi(v), with v x w = [v]x w.
        design.block(3 * i, 0, 3, 3) = cross;
        design.block(3 * i, 3, 3, 3) = -back;
        if (withScale) design.block(3 * i, 6, 3, 1) = -v;
        for (int k = 0; k < 3; ++k) {
            design.block(3 * i + k, frameUnknowns + k * terms, 1, terms) = phi;
        }
        residual.segment(3 * i, 3) = measured[size_t(i)] - v;
    }
    // The distortion's terms must differ over the points from each other and from the
    // alignment's (1, x, y, z): y^3 over three levels of y is a turn, not a distortion.
    Eigen::MatrixXd whole(count, terms + kAlignmentTerms);
    for (int i = 0; i < count; ++i) whole.row(i) = termsOf(truth[size_t(i)], termScale, order, 0);
    if (!(spanRatio(whole) > kPoorlyDeterminedRatio)) {
        problem = "the points do not determine a polynomial of order " + std::to_string(order) +
                  " fitted with the alignment (its terms hardly differ from a turn and a shift "
                  "over them, or they take too few distinct values along an axis): use a lower "
                  "order or points spread over the room.";
        return {};
    }
    const Eigen::VectorXd lengths = design.colwise().norm().transpose().cwiseMax(1e-300);
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(design * lengths.cwiseInverse().asDiagonal(),
                                                Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd solution = lengths.cwiseInverse().asDiagonal() * svd.solve(residual);

    const Eigen::Vector3d turn = solution.segment<3>(0);
    const Eigen::Vector3d shift = solution.segment<3>(3);
    const double logScale = withScale ? solution[6] : 0.0;
    coefficients.resize(terms, 3);
    for (int k = 0; k < 3; ++k) {
        coefficients.col(k) = solution.segment(frameUnknowns + k * terms, terms);
    }
    // R exp([w]x): v = R^T (...) turns by exp(-[w]x), so the frame's rotation takes w.
    if (turn.norm() > 0) {
        frame.rotation =
            frame.rotation * Eigen::AngleAxisd(turn.norm(), turn.normalized()).toRotationMatrix();
    }
    frame.offsetFeet += shift;
    frame.scale *= std::exp(logScale);
    double change = 0;
    for (int i = 0; i < count; ++i) {
        change = std::max(change, (frame.toUnit(host[size_t(i)]) - truth[size_t(i)]).norm());
    }
    return {true, change};
}

}  // namespace

AlignedCorrection fitAlignmentWithDistortion(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                             const std::vector<Eigen::Vector3d>& hostFeet,
                                             const RigidFitOptions& rigidOptions,
                                             const CorrectionOptions& options) {
    AlignedCorrection result;
    result.alignment = fitRigid(measuredUnitFeet, hostFeet, rigidOptions);
    if (!result.alignment.good) return result;
    CorrectionFit& correction = result.correction;
    if (options.kind != CorrectionKind::Polynomial || options.order < kMinPolynomialOrder ||
        options.order > kMaxPolynomialOrder) {
        correction.problem =
            "only a polynomial of order 2 to 4 is fitted together with the alignment.";
        return result;
    }

    // The size of the survey seen from the transmitter keeps the terms near 1.
    double scale = 0;
    for (const Eigen::Vector3d& p : hostFeet) {
        scale = std::max(scale, result.alignment.toUnit(p).norm());
    }
    const int terms = polynomialTermCount(options.order);
    if (hostFeet.size() < size_t(terms)) {
        correction.problem = "a polynomial of order " + std::to_string(options.order) +
                             " fitted with the alignment needs at least " + std::to_string(terms) +
                             " points, " + std::to_string(hostFeet.size()) +
                             " given: add points or use a lower order.";
        return result;
    }
    Eigen::MatrixXd coefficients;
    bool settled = false;
    for (int round = 0; round < kMaxRounds && !settled; ++round) {
        const StepResult step = gaussNewtonStep(measuredUnitFeet, hostFeet, scale, options.order,
                                                rigidOptions.withScale, result.alignment,
                                                coefficients, correction.problem);
        if (!step.good) return result;
        settled = step.change <= kSettledFeet;
    }
    if (!settled) {
        correction.problem =
            "the alignment and the distortion do not settle together over these points: use "
            "the alignment alone with a correction, or points spread over the room.";
        return result;
    }

    Points truth(hostFeet.size());
    // The field of the file holds the same distortion over the box of the true positions: a
    // polynomial of the order is exact on a lattice of order + 2 points an axis, from which
    // the box's own terms are fitted (and the distortion's steepness checked).
    for (size_t i = 0; i < hostFeet.size(); ++i) truth[i] = result.alignment.toUnit(hostFeet[i]);
    Eigen::Vector3d low = truth[0];
    Eigen::Vector3d high = truth[0];
    for (const Eigen::Vector3d& p : truth) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    const int lattice = options.order + 2;
    Points latticeTruth;
    Points latticeMeasured;
    for (int c = 0; c < lattice; ++c) {
        for (int b = 0; b < lattice; ++b) {
            for (int a = 0; a < lattice; ++a) {
                const Eigen::Vector3d step = Eigen::Vector3d(a, b, c) / double(lattice - 1);
                const Eigen::Vector3d p = low + (high - low).cwiseProduct(step);
                latticeTruth.push_back(p);
                latticeMeasured.push_back(
                    p + (originTerms(p, scale, options.order) * coefficients).transpose());
            }
        }
    }
    CorrectionOptions polynomial;
    polynomial.order = options.order;
    correction = fitCorrection(latticeMeasured, latticeTruth, polynomial);
    return result;
}

}  // namespace survey
