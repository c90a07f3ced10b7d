// The steps of a room survey, apart from the terminal and the device: which point is next,
// the samples of a take and whether the sensor stood still for it, skip and redo, and what
// was measured at each point. trackhost's survey run feeds it the station's positions cycle
// by cycle and the user's keys or wand presses.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "survey/PointsFile.h"

struct SurveyLimits {
    uint32_t samplesPerTake = 100;        // cycles of a take: about a second at 10 ms a cycle
    double stillBoundFeet = 0.25 / 12.0;  // a sample farther than this from the take's mean
                                          // means the sensor moved: the take is refused
    uint32_t refusalsInARow = 3;          // refused takes of one point before the survey gives up
};

// One take at a point: the positions of its cycles, in the unit's frame (feet).
struct SurveyTake {
    std::vector<Eigen::Vector3d> samples;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    double jitterFeet = 0;  // RMS distance of the samples from their mean
    double movedFeet = 0;   // largest distance of a sample from their mean
    bool accepted = false;  // movedFeet within the bound
};

struct SurveyPointState {
    enum class Status { pending, taken, skipped };
    survey::SurveyPoint point;
    Status status = Status::pending;
    std::vector<SurveyTake> takes;  // every take, refused ones too; when taken the last is it
    uint32_t refusedInARow = 0;

    const SurveyTake& measurement() const { return takes.back(); }
};

class SurveySession {
public:
    enum class Step {
        collecting,  // the take goes on
        taken,       // the take was accepted; the next point is up (or the survey is done)
        refused,     // the sensor moved during the take; the same point again
        gaveUp,      // refused limits.refusalsInARow times in a row: the sensor never stood still
    };

    SurveySession(std::vector<survey::SurveyPoint> points, const SurveyLimits& limits);

    bool done() const { return next >= points.size() || abandoned; }
    // The sensor never stood still: the survey gave up (after Step::gaveUp).
    bool gaveUp() const { return abandoned; }
    bool collecting() const { return isCollecting; }
    // The point to be taken next; only while !done().
    const SurveyPointState& current() const { return points[next]; }
    std::size_t currentIndex() const { return next; }
    const std::vector<SurveyPointState>& states() const { return points; }
    const SurveyLimits& limits() const { return bounds; }

    // Starts a take of the current point; false when done or already collecting.
    bool startTake();
    // One cycle's position while collecting; ends the take after limits.samplesPerTake.
    Step addSample(const Eigen::Vector3d& unitFeet);
    // The take that ended last (after taken, refused or gaveUp).
    const SurveyTake& lastTake() const { return points[finishedPoint].takes.back(); }
    std::size_t lastTakeIndex() const { return finishedPoint; }
    // Leaves the current point out and goes on with the next; false when done or collecting.
    bool skip();
    // Goes back to the point before the current one (taken or skipped), forgetting its
    // measurement, so that it is taken again; false at the first point or while collecting.
    bool redo();

    // The points taken: their measured (unit frame) and surveyed (host frame) positions.
    std::vector<Eigen::Vector3d> measuredFeet() const;
    std::vector<Eigen::Vector3d> surveyedFeet() const;
    std::vector<const SurveyPointState*> takenPoints() const;

private:
    std::vector<SurveyPointState> points;
    SurveyLimits bounds;
    std::size_t next = 0;
    bool abandoned = false;
    bool isCollecting = false;      // the last take of the current point is being collected
    std::size_t finishedPoint = 0;  // whose last take ended last
};
