#include "trackhost/SurveySession.h"

#include <algorithm>
#include <cmath>
#include <utility>

SurveySession::SurveySession(std::vector<survey::SurveyPoint> surveyed, const SurveyLimits& limits)
    : bounds(limits) {
    bounds.samplesPerTake = std::max<uint32_t>(bounds.samplesPerTake, 1);
    bounds.refusalsInARow = std::max<uint32_t>(bounds.refusalsInARow, 1);
    for (survey::SurveyPoint& point : surveyed) {
        SurveyPointState state;
        state.point = std::move(point);
        points.push_back(std::move(state));
    }
}

bool SurveySession::startTake() {
    if (done() || collecting()) return false;
    SurveyPointState& state = points[next];
    state.takes.emplace_back();
    state.takes.back().samples.reserve(bounds.samplesPerTake);
    isCollecting = true;
    return true;
}

SurveySession::Step SurveySession::addSample(const Eigen::Vector3d& unitFeet) {
    if (!isCollecting) return Step::collecting;
    SurveyPointState& state = points[next];
    SurveyTake* take = &state.takes.back();
    take->samples.push_back(unitFeet);
    if (take->samples.size() < bounds.samplesPerTake) return Step::collecting;

    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    for (const Eigen::Vector3d& sample : take->samples) sum += sample;
    take->mean = sum / static_cast<double>(take->samples.size());
    double squares = 0;
    for (const Eigen::Vector3d& sample : take->samples) {
        const double distance = (sample - take->mean).norm();
        squares += distance * distance;
        take->movedFeet = std::max(take->movedFeet, distance);
    }
    take->jitterFeet = std::sqrt(squares / static_cast<double>(take->samples.size()));
    take->accepted = take->movedFeet <= bounds.stillBoundFeet;
    isCollecting = false;
    finishedPoint = next;

    if (take->accepted) {
        state.status = SurveyPointState::Status::taken;
        state.refusedInARow = 0;
        ++next;
        return Step::taken;
    }
    if (++state.refusedInARow >= bounds.refusalsInARow) {
        abandoned = true;
        return Step::gaveUp;
    }
    return Step::refused;
}

bool SurveySession::skip() {
    if (done() || collecting()) return false;
    points[next].status = SurveyPointState::Status::skipped;
    ++next;
    return true;
}

bool SurveySession::redo() {
    if (collecting() || abandoned || next == 0) return false;
    --next;
    // The takes stay for the report; the point is pending again.
    points[next].status = SurveyPointState::Status::pending;
    points[next].refusedInARow = 0;
    return true;
}

std::vector<const SurveyPointState*> SurveySession::takenPoints() const {
    std::vector<const SurveyPointState*> taken;
    for (const SurveyPointState& state : points) {
        if (state.status == SurveyPointState::Status::taken) taken.push_back(&state);
    }
    return taken;
}

std::vector<Eigen::Vector3d> SurveySession::measuredFeet() const {
    std::vector<Eigen::Vector3d> measured;
    for (const SurveyPointState* state : takenPoints())
        measured.push_back(state->measurement().mean);
    return measured;
}

std::vector<Eigen::Vector3d> SurveySession::surveyedFeet() const {
    std::vector<Eigen::Vector3d> surveyed;
    for (const SurveyPointState* state : takenPoints()) surveyed.push_back(state->point.hostFeet);
    return surveyed;
}
