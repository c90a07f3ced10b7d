/*
 * Measures how far delivered positions lie from surveyed ones, at the fitted points and at points
 * held out of the fit. The alignment path wraps fitRigid in a callback and hands it to
 * errorsOfFit, which runs it on the full set and then once for each omitted point, until a run is
 * refused. A refusal travels as a list of the wrong length, and no state outlives a call.
 */
#include "survey/SurveyErrors.h"

#include <algorithm>
#include <cmath>

namespace survey {

namespace {

// Returning early keeps an empty list from dividing 0 by 0. Lengths 3 and 4 give sqrt(25 / 2),
// about 3.54.
double rmsOf(const std::vector<double>& lengths) {
    if (lengths.empty()) return 0;
    double sum = 0;
    for (const double length : lengths) sum += length * length;
    return std::sqrt(sum / double(lengths.size()));
}

// The per-point errors, RMS and maximum of delivered against surveyed.
ErrorFigures figuresOf(const std::vector<Eigen::Vector3d>& delivered,
                       const std::vector<Eigen::Vector3d>& hostFeet) {
    ErrorFigures figures;
    // hostFeet is indexed up to delivered's size without a check, so callers compare the sizes
    // first.
    for (size_t i = 0; i < delivered.size(); ++i) {
        figures.errorFeet.push_back(delivered[i] - hostFeet[i]);
        figures.lengthFeet.push_back(figures.errorFeet.back().norm());
        figures.maxFeet = std::max(figures.maxFeet, figures.lengthFeet.back());
    }
    figures.rmsFeet = rmsOf(figures.lengthFeet);
    return figures;
}

}  // namespace

ErrorFigures errorsBeforeAlignment(const std::vector<Eigen::Vector3d>& unitFeet,
                                   const std::vector<Eigen::Vector3d>& hostFeet) {
    if (unitFeet.size() != hostFeet.size()) return {};
    ErrorFigures figures = figuresOf(unitFeet, hostFeet);
    figures.leaveOneOutRmsFeet = figures.rmsFeet;
    figures.leaveOneOutKnown = true;
    return figures;
}

ErrorFigures errorsOfFit(const std::vector<Eigen::Vector3d>& unitFeet,
                         const std::vector<Eigen::Vector3d>& hostFeet,
                         const FitAndDeliver& fitAndDeliver) {
    if (unitFeet.size() != hostFeet.size()) return {};
    const std::vector<Eigen::Vector3d> delivered = fitAndDeliver(unitFeet, hostFeet, unitFeet);
    // The query was unitFeet itself, so with equal sizes delivered[i] is compared with
    // hostFeet[i].
    if (delivered.size() != unitFeet.size()) return {};
    ErrorFigures figures = figuresOf(delivered, hostFeet);

    figures.leaveOneOutKnown = true;
    // Up to n + 1 fits are run for n points. With fitRigid behind the callback, three points leave
    // two per round, which it refuses, so four are the least that can give known figures.
    for (size_t left = 0; left < unitFeet.size() && figures.leaveOneOutKnown; ++left) {
        std::vector<Eigen::Vector3d> unitRest;
        std::vector<Eigen::Vector3d> hostRest;
        for (size_t i = 0; i < unitFeet.size(); ++i) {
            if (i == left) continue;
            unitRest.push_back(unitFeet[i]);
            hostRest.push_back(hostFeet[i]);
        }
        const std::vector<Eigen::Vector3d> guess =
            fitAndDeliver(unitRest, hostRest, {unitFeet[left]});
        if (guess.size() != 1) {
            figures.leaveOneOutKnown = false;
            break;
        }
        figures.leaveOneOutLengthFeet.push_back((guess[0] - hostFeet[left]).norm());
    }
    if (figures.leaveOneOutKnown) {
        figures.leaveOneOutRmsFeet = rmsOf(figures.leaveOneOutLengthFeet);
    } else {
        // One refused round voids the lengths gathered before it, while the figures of the full
        // fit stay.
        figures.leaveOneOutLengthFeet.clear();
    }
    return figures;
}

ErrorFigures errorsAfterAlignment(const std::vector<Eigen::Vector3d>& unitFeet,
                                  const std::vector<Eigen::Vector3d>& hostFeet,
                                  const RigidFitOptions& options) {
    // Capturing options by reference works because errorsOfFit calls the lambda only before it
    // returns.
    return errorsOfFit(unitFeet, hostFeet,
                       [&options](const std::vector<Eigen::Vector3d>& unit,
                                  const std::vector<Eigen::Vector3d>& host,
                                  const std::vector<Eigen::Vector3d>& query) {
                           std::vector<Eigen::Vector3d> delivered;
                           const RigidFit fit = fitRigid(unit, host, options);
                           if (!fit.good) return delivered;
                           for (const Eigen::Vector3d& p : query)
                               delivered.push_back(fit.toHost(p));
                           return delivered;
                       });
}

}  // namespace survey
