#include "survey/RigidFit.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>
#include <cmath>
#include <cstdio>

namespace survey {

namespace {

// Below this the middle spread is no spread at all: the points are on one line (measured
// positions are single-precision values, so an exact line still shows about 1e-7).
constexpr double kLineRatio = 1e-5;
// Below this the set is close to a line or a plane, and the fit rests on little.
constexpr double kWarningRatio = 0.1;
// A mirrored set is told from a flat one turned by noise by its third singular value: a
// proper set gives a negative determinant only when it is flat within its noise, where that
// value is a square of a tiny ratio; a set with any real depth gives more than this.
constexpr double kMirrorRatio = 1e-4;

// The RMS spread of the centred columns along their principal axes, widest first.
Eigen::Vector3d spreadOf(const Eigen::Matrix3Xd& centred) {
    const Eigen::Matrix3d scatter = centred * centred.transpose() / double(centred.cols());
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter, Eigen::EigenvaluesOnly);
    const Eigen::Vector3d values = solver.eigenvalues().cwiseMax(0.0).cwiseSqrt();
    return {values[2], values[1], values[0]};
}

std::string percent(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g%%", 100 * ratio);
    return text;
}

// Why a set cannot determine a frame, or an empty text.
std::string lineProblem(const Eigen::Vector3d& spread, const char* which) {
    if (!(spread[0] > 0)) {
        return std::string("all ") + which +
               " positions are at one place: a frame needs at least 3 points, not on one "
               "line; add points spread over the room.";
    }
    if (spread[1] <= kLineRatio * spread[0]) {
        return std::string("all ") + which +
               " positions lie on one line, so the turn about it is unknown: add a point off "
               "that line (4 or more points not in one plane are best).";
    }
    return {};
}

}  // namespace

Eigen::Vector3d RigidFit::toHost(const Eigen::Vector3d& unitFeet) const {
    return scale * (rotation * unitFeet) + offsetFeet;
}

Eigen::Vector3d RigidFit::toUnit(const Eigen::Vector3d& hostFeet) const {
    return rotation.transpose() * (hostFeet - offsetFeet) / scale;
}

RigidFit fitRigid(const std::vector<Eigen::Vector3d>& unitFeet,
                  const std::vector<Eigen::Vector3d>& hostFeet, const RigidFitOptions& options) {
    RigidFit fit;
    const size_t count = unitFeet.size();
    if (hostFeet.size() != count) {
        fit.problem = "the survey has " + std::to_string(count) + " measured and " +
                      std::to_string(hostFeet.size()) +
                      " surveyed positions; each point needs both.";
        return fit;
    }
    if (count < 3) {
        fit.problem = std::to_string(count) + (count == 1 ? " point cannot" : " points cannot") +
                      " determine a frame: add " + std::to_string(3 - count) +
                      (count == 2 ? " more point" : " more points") +
                      ", not on one line (4 or more points not in one plane are best).";
        return fit;
    }

    Eigen::Matrix3Xd unit(3, count);
    Eigen::Matrix3Xd host(3, count);
    for (size_t i = 0; i < count; ++i) {
        unit.col(Eigen::Index(i)) = unitFeet[i];
        host.col(Eigen::Index(i)) = hostFeet[i];
    }
    const Eigen::Vector3d unitCentre = unit.rowwise().mean();
    const Eigen::Vector3d hostCentre = host.rowwise().mean();
    unit.colwise() -= unitCentre;
    host.colwise() -= hostCentre;

    fit.spreadFeet = spreadOf(unit);
    const Eigen::Vector3d hostSpread = spreadOf(host);
    fit.problem = lineProblem(hostSpread, "surveyed");
    if (fit.problem.empty()) fit.problem = lineProblem(fit.spreadFeet, "measured");
    if (!fit.problem.empty()) return fit;

    // host ~ s R unit: R = U S V^T from the SVD of the cross-covariance, S turning a
    // reflection into the nearest rotation.
    const Eigen::Matrix3d covariance = host * unit.transpose() / double(count);
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(covariance,
                                                Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector3d& singular = svd.singularValues();
    const double handedness = svd.matrixU().determinant() * svd.matrixV().determinant();
    Eigen::Vector3d sign(1, 1, 1);
    if (handedness < 0) {
        if (singular[2] > kMirrorRatio * singular[0]) {
            fit.problem =
                "the measured positions are a mirror image of the surveyed ones, which no "
                "turn of the unit's frame can give: check that the points file's axes form a "
                "right-handed frame (x, y, z as the host's) and that no axis of the unit is "
                "reversed.";
            return fit;
        }
        sign[2] = -1;
    }
    fit.rotation = svd.matrixU() * sign.asDiagonal() * svd.matrixV().transpose();
    if (options.withScale) {
        const double unitVariance = unit.squaredNorm() / double(count);
        fit.scale = singular.dot(sign) / unitVariance;
    }
    fit.offsetFeet = hostCentre - fit.scale * (fit.rotation * unitCentre);
    fit.good = true;

    const double middleRatio = fit.spreadFeet[1] / fit.spreadFeet[0];
    const double thinRatio = fit.spreadFeet[2] / fit.spreadFeet[0];
    if (middleRatio < kWarningRatio) {
        fit.warnings.push_back("the points lie nearly on one line (their spread across it is " +
                               percent(middleRatio) +
                               " of their length), so the turn about that line is poorly "
                               "determined: add points away from the line.");
    } else if (thinRatio < kWarningRatio) {
        fit.warnings.push_back("the points lie nearly in one plane (their depth is " +
                               percent(thinRatio) +
                               " of their width), so a tilt out of it rests on little: add "
                               "points above or below that plane.");
    }
    return fit;
}

}  // namespace survey
