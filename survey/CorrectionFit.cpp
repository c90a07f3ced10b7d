#include "survey/CorrectionFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace survey {

namespace {

using Points = std::vector<Eigen::Vector3d>;

// Below this share of the widest extent an axis of the box has no extent.
constexpr double kFlatAxisRatio = 1e-6;

// The box of the points; false, with problem set, when an axis has no extent.
bool boxOf(const Points& points, CorrectionField& field, std::string& problem) {
    Eigen::Vector3d low = points[0];
    Eigen::Vector3d high = points[0];
    for (const Eigen::Vector3d& p : points) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    const Eigen::Vector3d extent = high - low;
    for (int k = 0; k < 3; ++k) {
        if (!(extent[k] > kFlatAxisRatio * extent.maxCoeff())) {
            problem = std::string("the survey's positions have no extent along the unit's ") +
                      "xyz"[k] +
                      " axis: a correction field needs points spread in all three "
                      "directions.";
            return false;
        }
        field.lowFeet[k] = low[k];
        field.highFeet[k] = high[k];
    }
    return true;
}

// The steepest the fitted distortion may be: |J| (its change per distance moved) below this
// everywhere in the box, so that the true position is the one solution of t + d(t) = m and
// Newton's method finds it in a few steps. A real unit's static distortion changes by a few
// percent of the distance; a steeper fit is a fit gone wrong.
constexpr double kSteepestDistortion = 0.5;
constexpr int kSteepnessSamples = 9;  // an axis of the lattice the steepness is checked on

// False, with problem set, when the distortion is too steep somewhere in its box.
bool gentleEnough(const CorrectionField& field, std::string& problem) {
    for (int c = 0; c < kSteepnessSamples; ++c) {
        for (int b = 0; b < kSteepnessSamples; ++b) {
            for (int a = 0; a < kSteepnessSamples; ++a) {
                const int index[3] = {a, b, c};
                double p[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] = field.lowFeet[k] + (field.highFeet[k] - field.lowFeet[k]) * index[k] /
                                                  double(kSteepnessSamples - 1);
                }
                double d[3];
                double jacobian[9];
                field.distortionAt(p, d, jacobian);
                const double steepness =
                    Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(jacobian)
                        .operatorNorm();
                if (!(steepness < kSteepestDistortion)) {
                    char where[96];
                    std::snprintf(where, sizeof where, "(%.3g, %.3g, %.3g)", p[0], p[1], p[2]);
                    problem =
                        "the fitted distortion changes by half the distance moved or more "
                        "near " +
                        std::string(where) +
                        " of the unit's frame, too steep to be undone: check the survey's "
                        "points there, or use the grid fit.";
                    return false;
                }
            }
        }
    }
    return true;
}

// The distortion measured - target as a polynomial of the true (target) position.
bool fitPolynomial(const Points& measured, const Points& target, CorrectionFit& fit) {
    const int order = fit.field.order;
    const int terms = polynomialTermCount(order);
    const int count = int(measured.size());
    if (count < terms) {
        fit.problem = "a polynomial of order " + std::to_string(order) + " has " +
                      std::to_string(terms) + " terms and needs at least as many points, " +
                      std::to_string(count) + " given: add points or use a lower order.";
        return false;
    }
    Eigen::MatrixXd design(count, terms);
    Eigen::MatrixXd distortion(count, 3);
    for (int i = 0; i < count; ++i) {
        const Eigen::Vector3d& p = target[size_t(i)];
        const double position[3] = {p[0], p[1], p[2]};
        double values[kMaxPolynomialTerms];
        fit.field.polynomialTermsAt(position, values);
        for (int t = 0; t < terms; ++t) design(i, t) = values[t];
        distortion.row(i) = (measured[size_t(i)] - target[size_t(i)]).transpose();
    }
    // The terms run from -1 to 1 over the box, so the design's singular values compare
    // directions of the coefficients on one scale; a tiny one is a combination of terms
    // that hardly varies over the points (x^3 - x on a survey of three levels along x), whose
    // coefficient the points leave to chance and which then swings between them. The
    // leave-one-out figures cannot see it: the left-out point lies on the same levels.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& singular = svd.singularValues();
    if (!(singular[terms - 1] > kPoorlyDeterminedRatio * singular[0])) {
        fit.problem = "the points do not determine a polynomial of order " + std::to_string(order) +
                      " (they take too few distinct values along an axis): use a lower order, "
                      "the grid fit, or points at more places along each axis.";
        return false;
    }
    const Eigen::MatrixXd solution = svd.solve(distortion);
    fit.field.coefficients.resize(size_t(terms) * 3);
    for (int t = 0; t < terms; ++t) {
        for (int k = 0; k < 3; ++k)
            fit.field.coefficients[3 * size_t(t) + size_t(k)] = solution(t, k);
    }
    return gentleEnough(fit.field, fit.problem);
}

// The local linear model of one point: its displacement and the displacement's gradient.
struct LocalModel {
    Eigen::Vector3d at;
    Eigen::Vector3d displacement;
    Eigen::Matrix3d gradient;  // displacement(x) ~ displacement + gradient * (x - at)
};

std::vector<LocalModel> localModels(const Points& measured, const Points& target, int neighbours) {
    const size_t count = measured.size();
    std::vector<LocalModel> models(count);
    for (size_t i = 0; i < count; ++i) {
        models[i].at = measured[i];
        models[i].displacement = target[i] - measured[i];
    }
    const size_t used = std::min(size_t(neighbours), count - 1);
    for (size_t i = 0; i < count; ++i) {
        std::vector<size_t> others(count);
        std::iota(others.begin(), others.end(), size_t(0));
        others.erase(others.begin() + std::ptrdiff_t(i));
        std::partial_sort(others.begin(), others.begin() + std::ptrdiff_t(used), others.end(),
                          [&](size_t a, size_t b) {
                              return (measured[a] - measured[i]).squaredNorm() <
                                     (measured[b] - measured[i]).squaredNorm();
                          });
        // Weighted least squares of the neighbours' differences: rows scaled by 1 / distance.
        Eigen::MatrixXd rows(Eigen::Index(used), 3);
        Eigen::MatrixXd values(Eigen::Index(used), 3);
        for (size_t n = 0; n < used; ++n) {
            const Eigen::Vector3d step = measured[others[n]] - measured[i];
            const double weight = 1 / std::max(step.norm(), 1e-12);
            rows.row(Eigen::Index(n)) = weight * step.transpose();
            values.row(Eigen::Index(n)) =
                weight * (models[others[n]].displacement - models[i].displacement).transpose();
        }
        // The least-norm gradient where the neighbours do not span all directions.
        models[i].gradient =
            Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(rows).solve(values).transpose();
    }
    return models;
}

Eigen::Vector3d shepardBlend(const std::vector<LocalModel>& models, const Eigen::Vector3d& x,
                             double power) {
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    double weights = 0;
    for (const LocalModel& model : models) {
        const Eigen::Vector3d step = x - model.at;
        Eigen::Vector3d value = model.displacement + model.gradient * step;
        const double distance = step.norm();
        if (distance < 1e-12) return value;
        const double weight = std::pow(distance, -power);
        sum += weight * value;
        weights += weight;
    }
    return sum / weights;
}

bool fitGrid(const Points& measured, const Points& target, const CorrectionOptions& options,
             CorrectionFit& fit) {
    if (measured.size() < 4) {
        fit.problem =
            "the local fit needs at least 4 points, " + std::to_string(measured.size()) + " given.";
        return false;
    }
    const std::vector<LocalModel> models = localModels(measured, target, options.neighbours);
    CorrectionField& field = fit.field;
    for (int k = 0; k < 3; ++k) field.nodes[k] = options.gridNodes;
    const int n = options.gridNodes;
    field.displacements.assign(size_t(n) * size_t(n) * size_t(n) * 3, 0.0);
    size_t node = 0;
    for (int c = 0; c < n; ++c) {
        for (int b = 0; b < n; ++b) {
            for (int a = 0; a < n; ++a, ++node) {
                const int index[3] = {a, b, c};
                Eigen::Vector3d x;
                for (int k = 0; k < 3; ++k) {
                    x[k] = field.lowFeet[k] +
                           (field.highFeet[k] - field.lowFeet[k]) * index[k] / double(n - 1);
                }
                const Eigen::Vector3d value = shepardBlend(models, x, options.shepardPower);
                for (int k = 0; k < 3; ++k) field.displacements[3 * node + size_t(k)] = value[k];
            }
        }
    }
    return true;
}

}  // namespace

std::string describe(const CorrectionOptions& options) {
    if (options.kind == CorrectionKind::Polynomial) {
        return "polynomial of order " + std::to_string(options.order) +
               (options.withAlignment ? " fitted with the alignment" : "");
    }
    const std::string n = std::to_string(options.gridNodes);
    return "grid of " + n + " x " + n + " x " + n + " nodes (Shepard-weighted locally linear)";
}

std::vector<CorrectionOptions> correctionCandidates() {
    std::vector<CorrectionOptions> candidates;
    for (int order = kMinPolynomialOrder; order <= kMaxPolynomialOrder; ++order) {
        CorrectionOptions polynomial;
        polynomial.order = order;
        candidates.push_back(polynomial);
    }
    CorrectionOptions grid;
    grid.kind = CorrectionKind::Grid;
    candidates.push_back(grid);
    return candidates;
}

CorrectionFit fitCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                            const std::vector<Eigen::Vector3d>& targetUnitFeet,
                            const CorrectionOptions& options) {
    CorrectionFit fit;
    if (measuredUnitFeet.size() != targetUnitFeet.size()) {
        fit.problem = "the survey has " + std::to_string(measuredUnitFeet.size()) +
                      " measured and " + std::to_string(targetUnitFeet.size()) +
                      " surveyed positions; each point needs both.";
        return fit;
    }
    const bool polynomial = options.kind == CorrectionKind::Polynomial;
    if (polynomial &&
        (options.order < kMinPolynomialOrder || options.order > kMaxPolynomialOrder)) {
        fit.problem = "a polynomial correction has an order of 2 to 4, not " +
                      std::to_string(options.order) + ".";
        return fit;
    }
    if (!polynomial && (options.gridNodes < kMinGridNodes || options.gridNodes > kMaxGridNodes ||
                        options.neighbours < 1 || !(options.shepardPower > 0))) {
        fit.problem =
            "a grid correction has 2 to 64 nodes an axis, at least 1 neighbour and a "
            "positive power.";
        return fit;
    }
    if (measuredUnitFeet.empty()) {
        fit.problem = "a correction field needs points; none given.";
        return fit;
    }
    fit.field.kind = options.kind;
    fit.field.order = polynomial ? options.order : 1;
    // The polynomial is a function of the true position, the grid of the measured one.
    if (!boxOf(polynomial ? targetUnitFeet : measuredUnitFeet, fit.field, fit.problem)) return fit;
    fit.good = polynomial ? fitPolynomial(measuredUnitFeet, targetUnitFeet, fit)
                          : fitGrid(measuredUnitFeet, targetUnitFeet, options, fit);
    return fit;
}

Eigen::Vector3d AlignedCorrection::toHost(const Eigen::Vector3d& measuredUnitFeet) const {
    double p[3] = {measuredUnitFeet[0], measuredUnitFeet[1], measuredUnitFeet[2]};
    correction.field.correct(p);
    return alignment.toHost(Eigen::Vector3d(p[0], p[1], p[2]));
}

AlignedCorrection fitAlignedCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                       const std::vector<Eigen::Vector3d>& hostFeet,
                                       const RigidFitOptions& rigidOptions,
                                       const CorrectionOptions& options) {
    if (options.withAlignment) {
        return fitAlignmentWithDistortion(measuredUnitFeet, hostFeet, rigidOptions, options);
    }
    AlignedCorrection result;
    result.alignment = fitRigid(measuredUnitFeet, hostFeet, rigidOptions);
    if (!result.alignment.good) return result;
    Points target;
    for (const Eigen::Vector3d& p : hostFeet) target.push_back(result.alignment.toUnit(p));
    result.correction = fitCorrection(measuredUnitFeet, target, options);
    return result;
}

namespace {

// The figures of the whole fit, delivering with the field or with its alignment alone.
ErrorFigures errorsOfAlignedCorrection(const Points& measuredUnitFeet, const Points& hostFeet,
                                       const RigidFitOptions& rigidOptions,
                                       const CorrectionOptions& options, bool withField) {
    return errorsOfFit(
        measuredUnitFeet, hostFeet,
        [&](const Points& unit, const Points& host, const Points& query) {
            Points delivered;
            const AlignedCorrection fit = fitAlignedCorrection(unit, host, rigidOptions, options);
            if (!fit.good()) return delivered;
            for (const Eigen::Vector3d& p : query) {
                delivered.push_back(withField ? fit.toHost(p) : fit.alignment.toHost(p));
            }
            return delivered;
        });
}

}  // namespace

ErrorFigures errorsAfterCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                   const std::vector<Eigen::Vector3d>& hostFeet,
                                   const RigidFitOptions& rigidOptions,
                                   const CorrectionOptions& options) {
    return errorsOfAlignedCorrection(measuredUnitFeet, hostFeet, rigidOptions, options, true);
}

ErrorFigures errorsAfterAlignmentOf(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                    const std::vector<Eigen::Vector3d>& hostFeet,
                                    const RigidFitOptions& rigidOptions,
                                    const CorrectionOptions& options) {
    return errorsOfAlignedCorrection(measuredUnitFeet, hostFeet, rigidOptions, options, false);
}

}  // namespace survey
