// The rigid fit of a survey: the rotation and offset (and, as an option, the scale) that
// carry the positions measured in the unit's frame onto the surveyed positions in the host's
// frame, in the least-squares sense (Kabsch's closed form; Umeyama's with the scale).
//
// The unit's frame is the frame the device sees before its transmitter frame: feet, after
// the CAVE axes when they are on, before the calibration library. Point i of the two lists
// is the same point: host ~ scale * rotation * unit + offset (column vectors).
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

namespace survey {

struct RigidFitOptions {
    bool withScale = false;  // also fit one scale factor for all three axes (Umeyama)
};

struct RigidFit {
    bool good = false;                  // false: the points cannot determine a frame; see problem
    std::string problem;                // when !good: what is wrong and what to add to the survey
    std::vector<std::string> warnings;  // when good: why the fit may be poorly determined

    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();  // proper: det +1
    Eigen::Vector3d offsetFeet = Eigen::Vector3d::Zero();
    double scale = 1.0;  // 1 unless RigidFitOptions::withScale

    // The spread of the measured points along their principal axes (RMS distance from the
    // centroid along each, widest first, feet). thinnest/widest near 0 is a flat set,
    // middle/widest near 0 a set close to one line.
    Eigen::Vector3d spreadFeet = Eigen::Vector3d::Zero();

    // A position of the unit's frame carried into the host's frame.
    Eigen::Vector3d toHost(const Eigen::Vector3d& unitFeet) const;
    // A position of the host's frame carried back into the unit's frame (the inverse).
    Eigen::Vector3d toUnit(const Eigen::Vector3d& hostFeet) const;
};

// Fits unitFeet[i] onto hostFeet[i]. Refused (good false, problem set) when the lists differ
// in length, when fewer than 3 points are given, when either set lies on one line (or at one
// place), and when the measured set is the mirror image of the surveyed one (no rotation
// carries it over: an axis of the points file or of the unit is reversed). Warns when the
// set is nearly on one line or flat, where the rotation about the line, or the sense of
// the plane's normal, rests on little.
RigidFit fitRigid(const std::vector<Eigen::Vector3d>& unitFeet,
                  const std::vector<Eigen::Vector3d>& hostFeet,
                  const RigidFitOptions& options = {});

}  // namespace survey
