/*
 * Holds the latest state of a run between the threads that change it and the server that copies it
 * out. Records, counts and run state live under one mutex, and messages, summary and survey under
 * another, so neither group waits for the other. A change is stored under its lock, and the wake
 * is rung only after the lock is released, so the callback may itself use the board. Stored
 * records wait for the end of their cycle to ring. Readers pull copies and tell what is new from
 * sequence and version numbers.
 */
#include "trackhost/view/ViewBoard.h"

#include <algorithm>
#include <utility>

void ViewBoard::setWake(std::function<void()> callback) { wake = std::move(callback); }

void ViewBoard::ring() {
    // The exchange returns the earlier value, so of many changes in a row only the first calls
    // wake; the rest stay silent until wakeTaken clears the flag. Without a callback the flag is
    // left untouched.
    if (wake && !wakePending.exchange(true)) wake();
}

void ViewBoard::setRecordCounts(uint32_t trackers, uint32_t controllers) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The counts bound the loops in snapshot that index arrays of kMaxStorageRecords, so they
        // must not exceed it.
        state.trackerCount = std::min<uint32_t>(trackers, kMaxStorageRecords);
        state.controllerCount = std::min<uint32_t>(controllers, kMaxStorageRecords);
        ++state.sequence;
    }
    ring();
}

void ViewBoard::startCycles(uint64_t now) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        health.start(now);
        startTime = now;
        state.state = RunState::running;
        ++state.sequence;
    }
    ring();
}

template <typename Record>
void ViewBoard::publish(Slots<Record>& slots, RecordHealth::Kind kind, uint64_t cycle, uint32_t n,
                        const Record& record, uint64_t now) {
    if (n < 1 || n > kMaxStorageRecords) return;
    const std::lock_guard<std::mutex> guard(lock);
    Slot<Record>& slot = slots[n - 1];
    // The slot takes the board's new sequence: after sequence 7 this record gets 8, and a reader
    // that last saw 7 knows that this slot has changed.
    slot.sequence = ++state.sequence;
    slot.cycle = cycle;
    slot.record = record;
    health.noteUpdate(kind, n, now);
    // There is no ring here: endCycle turns the flag into one wake for all the records of the
    // cycle.
    storedThisCycle = true;
}

void ViewBoard::publishTracker(uint64_t cycle, uint32_t n, const TraData& record, uint64_t now) {
    publish(state.trackers, RecordHealth::tracker, cycle, n, record, now);
}

void ViewBoard::publishController(uint64_t cycle, uint32_t n, const ConData& record, uint64_t now) {
    publish(state.controllers, RecordHealth::controller, cycle, n, record, now);
}

void ViewBoard::endCycle(uint64_t now) {
    bool stored = false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        health.noteCycle();
        // Microseconds to seconds: a start at 2000000 and now at 3250000 give 1.25.
        state.seconds = static_cast<double>(now - startTime) / 1e6;
        stored = storedThisCycle;
        storedThisCycle = false;
    }
    // A cycle that stored nothing still advances the cycle count and the seconds, but wakes
    // nobody.
    if (stored) ring();
}

void ViewBoard::stopCycles(uint64_t now) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        state.state = RunState::stopping;
        endTime = now;
        ++state.sequence;
    }
    ring();
}

void ViewBoard::endRun(uint64_t now, const char* failedStep) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The figures stay those of the cycles' end, not of the device's stop after it.
        if (state.state != RunState::stopping) endTime = now;
        state.state = RunState::ended;
        // Only the pointer is kept, and snapshots copy it on, so the text must outlive them.
        state.failedStep = failedStep;
        ++state.sequence;
    }
    ring();
}

void ViewBoard::addMessage(const std::string& line) {
    {
        const std::lock_guard<std::mutex> guard(textLock);
        // Tested before inSummary is used, so that the opening line itself becomes the first line
        // of the new summary.
        if (line.find(": DEVICE NAME           : ") != std::string::npos) {
            inSummary = true;
            summaryLines.clear();
        }
        if (inSummary) {
            // Lines beyond the limit are dropped, but the closing line is still looked for, so an
            // overlong summary also ends and later lines are messages again.
            if (summaryLines.size() < maxSummaryLines) summaryLines.push_back(line);
            if (line.find(": -----------------------") != std::string::npos) inSummary = false;
            ++summaryVersion;
        } else {
            if (messages.size() < maxMessages) {
                messages.push_back(line);
            } else {
                // Message k lives at index k % maxMessages: number 2000 replaces number 0 at index
                // 0, the oldest one held.
                messages[messageCount % maxMessages] = line;
            }
            ++messageCount;
        }
    }
    ring();
}

void ViewBoard::snapshot(Snapshot& out, uint64_t now) const {
    const std::lock_guard<std::mutex> guard(lock);
    // The slots and the health figures are taken under one lock, so they belong to the same
    // moment. Figures past the record counts keep their defaults from state.
    out = state;
    out.cycles = health.cycleCount();
    // A run whose cycles are over keeps the figures of their end.
    const bool over = state.state == RunState::stopping || state.state == RunState::ended;
    const uint64_t at = over ? endTime : now;
    for (uint32_t n = 1; n <= state.trackerCount; ++n) {
        out.trackerHealth[n - 1] = health.figures(RecordHealth::tracker, n, at);
    }
    for (uint32_t n = 1; n <= state.controllerCount; ++n) {
        out.controllerHealth[n - 1] = health.figures(RecordHealth::controller, n, at);
    }
}

uint64_t ViewBoard::messagesSince(uint64_t first, std::vector<std::string>& out) const {
    const std::lock_guard<std::mutex> guard(textLock);
    // After 2500 messages the oldest one held is 500, so a reader asking from 100 gets 500 to
    // 2499. A first at or beyond messageCount adds nothing; out is appended to, not cleared.
    const uint64_t oldest = messageCount > maxMessages ? messageCount - maxMessages : 0;
    for (uint64_t k = std::max(first, oldest); k < messageCount; ++k) {
        out.push_back(messages[k % maxMessages]);
    }
    return messageCount;
}

uint64_t ViewBoard::summary(std::vector<std::string>& out) const {
    const std::lock_guard<std::mutex> guard(textLock);
    out = summaryLines;
    return summaryVersion;
}

void ViewBoard::setSurvey(std::string event) {
    {
        std::lock_guard<std::mutex> guard(textLock);
        surveyEvent = std::move(event);
        ++surveyVersion;
    }
    ring();
}

uint64_t ViewBoard::survey(std::string& out) const {
    std::lock_guard<std::mutex> guard(textLock);
    out = surveyEvent;
    return surveyVersion;
}
