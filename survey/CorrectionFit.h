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

// Below this ratio of a polynomial design's smallest to largest singular value (its terms
// scaled alike) the points do not determine the polynomial. Surveys that do lie far above
// it (a 5 x 5 x 5 grid gives about 0.013 for order 4, a 4 x 4 x 4 grid 0.05 for order 3);
// three levels along an axis (0.002 for order 3, seen through a distortion) and four for
// order 4 (0.0008) lie below it.
constexpr double kPoorlyDeterminedRatio = 0.005;

struct CorrectionOptions {
    CorrectionKind kind = CorrectionKind::Polynomial;
    int order = 2;            // Polynomial: total degree, 2 to 4
    int gridNodes = 12;       // Grid: nodes per axis, 2 to 64
    int neighbours = 8;       // Grid: points each local linear model is fitted to
    double shepardPower = 3;  // Grid: w = 1 / distance^power in the blend
    // Polynomial: fit the alignment together with the distortion, held to vanish at the
    // unit's origin (the transmitter) and to have no slope there (terms of degree 2 and up
    // of the true position only). The turn and shift of a distortion fitted after the
    // alignment are the alignment's error; fitted together, the alignment is the unit's
    // frame itself (fitAlignedCorrection).
    bool withAlignment = false;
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
// delivers toHost of a measured position. With options.withAlignment the two are fitted
// together (fitAlignmentWithDistortion) instead.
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

// The rigid fit and a polynomial distortion of degree 2 to options.order in the true
// position (vanishing with its slope at the unit's origin, the transmitter) fitted together
// by least squares, alternating the two fits until they settle. A distortion that grows from
// the transmitter then leaves the alignment at the unit's own frame, where the alignment
// alone would take up its turn and shift. Refused (correction.problem) when the points do not
// determine the distortion's terms apart from a turn and a shift, or do not settle.
AlignedCorrection fitAlignmentWithDistortion(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                             const std::vector<Eigen::Vector3d>& hostFeet,
                                             const RigidFitOptions& rigidOptions,
                                             const CorrectionOptions& options);

// After alignment and correction (host frame), the leave-one-out figures refitting both
// without each point. Empty (no points) when the fit of all points is refused.
ErrorFigures errorsAfterCorrection(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                   const std::vector<Eigen::Vector3d>& hostFeet,
                                   const RigidFitOptions& rigidOptions,
                                   const CorrectionOptions& options);

// After the alignment of the whole fit alone (its transmitter lines without the field), the
// leave-one-out figures refitting both without each point. With options.withAlignment the
// alignment is the frame fitted together with the distortion, whose turn and shift it
// leaves to the field. Empty when the fit of all points is refused.
ErrorFigures errorsAfterAlignmentOf(const std::vector<Eigen::Vector3d>& measuredUnitFeet,
                                    const std::vector<Eigen::Vector3d>& hostFeet,
                                    const RigidFitOptions& rigidOptions,
                                    const CorrectionOptions& options);

}  // namespace survey
