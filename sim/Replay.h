// Replay of a recording (recording/): the simulator answers as the recorded unit did.
//
// A recording is split into its units: each successful ISD_OpenTracker and the calls on its
// handle up to its close. The n-th open of the simulator replays the n-th recorded open (its
// result, a recorded failure included) and then answers every call on the unit from the
// calls recorded for it, in order and kind by kind (the station calls station by station):
// the recorded result, and the recorded record copied into the caller's. When the recorded
// calls of a kind run out, the last one is answered again. ISD_GetData delivers the recorded
// data blocks in order, one per call (pacing by calls) or the one due at the time since the
// open (pacing by times); after the last block it holds the last sample, with no station's
// new-data byte set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recording/RecordingReader.h"

namespace isdsim {

class ReplayRecording {
public:
    struct Unit {
        int32_t openResult = 0;
        uint64_t openedAt = 0;                       // recorded monotonic microseconds of the open
        std::vector<const recording::Entry*> calls;  // on its handle, in order
    };

    // Reads the recording file; null with error "PATH: byte N: PROBLEM" when it is refused.
    // salvage: what reads back before a cut-short or damaged end is replayed.
    static std::shared_ptr<const ReplayRecording> load(const std::string& path, bool salvage,
                                                       std::string& error);
    // The same from a recording already read.
    static std::shared_ptr<const ReplayRecording> make(recording::Recording recording);

    const std::vector<Unit>& units() const { return recordedUnits; }

private:
    recording::Recording recording;
    std::vector<Unit> recordedUnits;
};

class ReplayUnit {
public:
    ReplayUnit(std::shared_ptr<const ReplayRecording> recording, std::size_t unit, bool byTime,
               uint64_t openedAt);

    // A call of kind (recording::Call) on the unit; station is the call's station (0 for
    // calls without one). Copies at most outSize bytes of the recorded record to out (when
    // out is not null) and returns the recorded result; note tells the journal what it did.
    int32_t answer(uint8_t kind, int32_t station, void* out, std::size_t outSize,
                   std::string& note);

    // ISD_GetData.
    int32_t getData(void* block, uint64_t nowMicroseconds, std::string& note);

private:
    std::shared_ptr<const ReplayRecording> recording;
    const ReplayRecording::Unit& unit;
    bool byTime;
    uint64_t openedAt;
    std::map<uint32_t, std::vector<const recording::Entry*>> byKind;  // kind << 8 | station
    std::map<uint32_t, std::size_t> nextOfKind;
    std::vector<const recording::Entry*> blocks;
    std::size_t nextBlock = 0;         // by calls: the next block to deliver
    std::size_t lastBlock = SIZE_MAX;  // the block delivered last, held after the last one
};

}  // namespace isdsim
