// The latest state of a run, shared between the data cycle and the view's server. The cycle
// stores each changed record into its slot (a copy under a short lock) and rings the wake
// once per cycle; the server copies what it needs whenever it likes. Nothing here waits for
// a browser: a viewer that is slow only misses intermediate states.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frame/CDataStorage.h"
#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordHealth.h"

class ViewBoard {
public:
    // stopping: the data cycles are over and the device is being stopped.
    enum class RunState { starting, running, stopping, ended };

    template <typename Record>
    struct Slot {
        uint64_t sequence = 0;  // the board's sequence at the last store; 0: never stored
        uint64_t cycle = 0;
        Record record{};
    };
    using TrackerSlot = Slot<TraData>;
    using ControllerSlot = Slot<ConData>;

    // What the server copies out in one go.
    struct Snapshot {
        uint64_t sequence = 0;  // of the newest store
        uint32_t trackerCount = 0;
        uint32_t controllerCount = 0;
        RunState state = RunState::starting;
        const char* failedStep = nullptr;  // of an ended run: "init", "configure", ...; or none
        uint64_t cycles = 0;
        double seconds = 0;  // of data cycles so far
        std::array<TrackerSlot, kMaxStorageRecords> trackers{};
        std::array<ControllerSlot, kMaxStorageRecords> controllers{};
        std::array<RecordHealth::Figures, kMaxStorageRecords> trackerHealth{};
        std::array<RecordHealth::Figures, kMaxStorageRecords> controllerHealth{};
    };

    static constexpr size_t maxMessages = 2000;  // the oldest go first
    static constexpr size_t maxSummaryLines = 400;

    // Called (from the publishing thread, outside the lock) when something new is on the
    // board and the previous wake has been taken; the server sets it before the run.
    void setWake(std::function<void()> wake);
    // The server calls this when it starts working on a wake, so that the next change
    // rings again.
    void wakeTaken() { wakePending.store(false); }

    // --- The run's side ---------------------------------------------------------------
    void setRecordCounts(uint32_t trackers, uint32_t controllers);
    void startCycles(uint64_t now);
    void publishTracker(uint64_t cycle, uint32_t n, const TraData& record, uint64_t now);
    void publishController(uint64_t cycle, uint32_t n, const ConData& record, uint64_t now);
    // One cycle is done: count it and ring the wake when anything was stored.
    void endCycle(uint64_t now);
    // The data cycles are over; the device is stopped next. The records' figures stay those
    // of now.
    void stopCycles(uint64_t now);
    // The run is over: well, or with the step that failed (a static text such as "init").
    void endRun(uint64_t now, const char* failedStep = nullptr);

    // A message line of the run (any thread). The device's summary, from its
    // "DEVICE NAME           : " line to its closing "-----------------------" line, goes
    // to the summary instead; a later summary replaces it.
    void addMessage(const std::string& line);

    // The room survey's points as the view draws them: one "survey" event of the stream
    // (ViewEvents.h), replaced by each later one.
    void setSurvey(std::string event);

    // --- The server's side ------------------------------------------------------------
    void snapshot(Snapshot& out, uint64_t now) const;
    // Messages from number first on (numbered from 0 over the whole run; the board keeps
    // the newest maxMessages). Returns the number of the next message.
    uint64_t messagesSince(uint64_t first, std::vector<std::string>& out) const;
    // The summary lines and how often the summary has changed.
    uint64_t summary(std::vector<std::string>& out) const;
    // The survey's event and how often it has changed (0: there is none).
    uint64_t survey(std::string& out) const;

private:
    template <typename Record>
    using Slots = std::array<Slot<Record>, kMaxStorageRecords>;

    // Stores record n of one kind (1-based; others are ignored) into its slot.
    template <typename Record>
    void publish(Slots<Record>& slots, RecordHealth::Kind kind, uint64_t cycle, uint32_t n,
                 const Record& record, uint64_t now);
    void ring();

    mutable std::mutex lock;
    Snapshot state;  // sequence, counts, run state and slots; cycles and health come on copy
    RecordHealth health;
    uint64_t startTime = 0;
    uint64_t endTime = 0;
    bool storedThisCycle = false;

    mutable std::mutex textLock;        // messages and summary, apart from the records
    std::vector<std::string> messages;  // a ring of maxMessages
    uint64_t messageCount = 0;
    std::vector<std::string> summaryLines;
    uint64_t summaryVersion = 0;
    bool inSummary = false;
    std::string surveyEvent;
    uint64_t surveyVersion = 0;

    std::function<void()> wake;
    std::atomic<bool> wakePending{false};
};
