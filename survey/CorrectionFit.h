// The fits of a correction field (CorrectionField.h) from a survey: where the unit measured
// each point, and where the point is in the unit's frame by the survey (the surveyed host
// position carried back by the rigid fit). Both kinds the calibration literature names:
//  - a global polynomial of order 2 to 4, by least squares over all points, of the unit's
//    distortion (measured - true) as a function of the true position;
//  - a local method: at each point a linear model of the displacement, fitted by weighted
//    least squares to its nearest neighbours, blended between the points with Shepard's
//    inverse-distance weights, and sampled onto a grid that the calibration library
//    interpolates trilinearly (so its cost per pose does not grow with the survey).
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

#include "survey/CorrectionField.h"
#include "survey/RigidFit.h"
#include "survey/SurveyErrors.h"

namespace survey {

struct CorrectionOptions {
    CorrectionKind kind = CorrectionKind::Polynomial;
    int order = 2;            // Polynomial: total degree, 2 to 4
    int gridNodes = 12;       // Grid: nodes per axis, 2 to 64
    int neighbours = 8;       // Grid: points each local linear model is fitted to
    double shepardPower = 3;  // Grid: w = 1 / distance^power in the blend
};

// "polynomial of order 3", or "grid of 12 x 12 x 12 nodes (Shepard-weighted locally linear)".
std::string describe(const CorrectionOptions& options);

// The candidates a survey compares: polynomials of order 2, 3 and 4 and the local grid.
std::vector<CorrectionOptions> correctionCandidates();

struct CorrectionFit {
    bool good = false;    // false: the points cannot carry this fit; see problem
    std::string problem;  // when !good: why, and what would do (more points, a lower order)
    CorrectionField field;
};

// Fits the field that carries measuredUnitFeet[i] onto targetUnitFeet[i] (both unit frame,
// feet). Refused when the lists differ in length, when the measured positions have no
// extent along one of the unit's axes, when a polynomial has more terms than there are
// points or the points do not determine it (too few distinct values along an axis), when
// the local fit has fewer than 4 points, or when an option is out of its range.
CorrectionFit fitCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                            const std::vector<Eigen::Vector3d>& targetUnitFeet,
                            const CorrectionOptions& options);

// The whole survey fit: the rigid fit of the measured to the surveyed positions, then the
// correction field to the surveyed positions carried back into the unit's frame by it. The
// device, given the alignment's transmitter lines and the field's calibration library,
// delivers toHost of a measured position.
struct AlignedCorrection {
    RigidFit alignment;
    CorrectionFit correction;  // not attempted (good false, problem empty) if !alignment.good

    bool good() const { return alignment.good && correction.good; }
    Eigen::Vector3d toHost(const Eigen::Vector3d& measuredUnitFeet) const;
};
AlignedCorrection fitAlignedCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                       const std::vector<Eigen::Vector3d>& hostFeet,
                                       const RigidFitOptions& rigidOptions,
                                       const CorrectionOptions& options);

// After alignment and correction (host frame), the leave-one-out figures refitting both
// without each point. Empty (no points) when the fit of all points is refused.
ErrorFigures errorsAfterCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                   const std::vector<Eigen::Vector3d>& hostFeet,
                                   const RigidFitOptions& rigidOptions,
                                   const CorrectionOptions& options);

}  // namespace survey
