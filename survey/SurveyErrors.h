// The figures of a survey at its own points: the error of each point (where the device would
// put it, less where it was surveyed, host frame, feet), their RMS and maximum, and the
// leave-one-out RMS, which refits without each point in turn and measures the error there:
// the honest guess of the error between the points, which the fit never saw.
#pragma once

#include <Eigen/Core>
#include <functional>
#include <vector>

#include "survey/RigidFit.h"

namespace survey {

struct ErrorFigures {
    std::vector<Eigen::Vector3d> errorFeet;  // per point: delivered - surveyed
    std::vector<double> lengthFeet;          // per point: |errorFeet[i]|
    double rmsFeet = 0;
    double maxFeet = 0;

    // Per point: the error's length with the fit made without that point. Empty when no fit
    // is involved (before alignment) or when leaveOneOutKnown is false.
    std::vector<double> leaveOneOutLengthFeet;
    double leaveOneOutRmsFeet = 0;  // before alignment: rmsFeet (nothing is fitted)
    // False when a fit without one of the points was refused (too few or degenerate points
    // left); leaveOneOutRmsFeet is then 0 and means nothing.
    bool leaveOneOutKnown = false;
};

// Before alignment: the measured positions taken as host positions, as the device delivers
// them without transmitter lines.
ErrorFigures errorsBeforeAlignment(const std::vector<Eigen::Vector3d>& unitFeet,
                                   const std::vector<Eigen::Vector3d>& hostFeet);

// After the rigid fit of all points (fitRigid with options), the leave-one-out figures
// from fits of all points but one. The lists must be good for fitRigid; otherwise the
// result is empty (no points).
ErrorFigures errorsAfterAlignment(const std::vector<Eigen::Vector3d>& unitFeet,
                                  const std::vector<Eigen::Vector3d>& hostFeet,
                                  const RigidFitOptions& options = {});

// The figures of any fit: fitAndDeliver(unitFeet, hostFeet, query) fits the points and
// gives the host positions it delivers for the query positions (unit frame), or an empty
// list when it refuses the points. Used by the alignment and the correction fits alike.
using FitAndDeliver = std::function<std::vector<Eigen::Vector3d>(
    const std::vector<Eigen::Vector3d>& unitFeet, const std::vector<Eigen::Vector3d>& hostFeet,
    const std::vector<Eigen::Vector3d>& queryUnitFeet)>;
ErrorFigures errorsOfFit(const std::vector<Eigen::Vector3d>& unitFeet,
                         const std::vector<Eigen::Vector3d>& hostFeet,
                         const FitAndDeliver& fitAndDeliver);

}  // namespace survey
