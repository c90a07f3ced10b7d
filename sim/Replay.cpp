#include "sim/Replay.h"

#include <algorithm>
#include <cstring>

#include "driver/unitclient/IsdApi.h"
#include "sim/StationSample.h"

namespace isdsim {

namespace {

using recording::Entry;

bool hasHandle(uint8_t kind) {
    return kind != recording::kOpenTracker && kind != recording::kOpenAllTrackers &&
           kind != recording::kNumOpenTrackers && kind < recording::kCallKinds;
}

// The station argument of the calls that have one, else 0.
int32_t stationOf(const Entry& entry) {
    switch (entry.kind) {
    case recording::kGetStationConfig:
    case recording::kSetStationConfig:
    case recording::kResetHeading:
    case recording::kBoresight:
    case recording::kBoresightReferenced:
    case recording::kAuxOutput:
        return entry.arguments.size() >= 2 ? entry.arguments[1] : 0;
    default:
        return 0;
    }
}

uint32_t keyOf(uint8_t kind, int32_t station) {
    return uint32_t{kind} << 8 | (static_cast<uint32_t>(station) & 0xFF);
}

}  // namespace

std::shared_ptr<const ReplayRecording> ReplayRecording::load(const std::string& path, bool salvage,
                                                             std::string& error) {
    recording::Recording read;
    recording::ReadOptions options;
    options.salvage = salvage;
    std::string message;
    if (!recording::readRecordingFile(path, read, message, options)) {
        error = message;
        return nullptr;
    }
    return make(std::move(read));
}

std::shared_ptr<const ReplayRecording> ReplayRecording::make(recording::Recording read) {
    auto made = std::shared_ptr<ReplayRecording>(new ReplayRecording());
    made->recording = std::move(read);
    std::map<int32_t, std::size_t> live;  // handle -> unit, between its open and its close
    for (const Entry& entry : made->recording.entries) {
        if (entry.kind == recording::kOpenTracker) {
            Unit unit;
            unit.openResult = entry.result;
            unit.openedAt = entry.monotonicMicroseconds;
            made->recordedUnits.push_back(unit);
            if (entry.result > 0) live[entry.result] = made->recordedUnits.size() - 1;
            continue;
        }
        if (!hasHandle(entry.kind) || entry.arguments.empty()) continue;
        const auto found = live.find(entry.arguments[0]);
        if (found == live.end()) continue;
        made->recordedUnits[found->second].calls.push_back(&entry);
        if (entry.kind == recording::kCloseTracker) live.erase(found);
    }
    return made;
}

ReplayUnit::ReplayUnit(std::shared_ptr<const ReplayRecording> recording, std::size_t unit,
                       bool byTime, uint64_t openedAt)
    : recording(std::move(recording)),
      unit(this->recording->units()[unit]),
      byTime(byTime),
      openedAt(openedAt) {
    for (const Entry* entry : this->unit.calls) {
        if (entry->kind == recording::kGetData) {
            if (entry->recordState == recording::RecordState::bytes) blocks.push_back(entry);
            continue;
        }
        byKind[keyOf(entry->kind, stationOf(*entry))].push_back(entry);
    }
}

int32_t ReplayUnit::answer(uint8_t kind, int32_t station, void* out, std::size_t outSize,
                           std::string& note) {
    const uint32_t key = keyOf(kind, station);
    const auto found = byKind.find(key);
    if (found == byKind.end() || found->second.empty()) {
        note += " (not in the recording)";
        return 0;
    }
    std::size_t& next = nextOfKind[key];
    const Entry& entry = *found->second[std::min(next, found->second.size() - 1)];
    if (next < found->second.size()) ++next;
    // A record recorded with no bytes (the reader accepts one) leaves the caller's as it is:
    // its data() may be null, which memcpy must not be given even for no bytes.
    if (out != nullptr && entry.recordState == recording::RecordState::bytes &&
        !entry.record.empty()) {
        std::memcpy(out, entry.record.data(), std::min(outSize, entry.record.size()));
    }
    note += " (replayed)";
    return entry.result;
}

int32_t ReplayUnit::getData(void* block, uint64_t nowMicroseconds, std::string& note) {
    if (blocks.empty()) {
        note += " (not in the recording)";
        return 0;
    }
    std::size_t due = nextBlock;
    if (byTime) {
        // The last block recorded at or before the time since the open.
        const uint64_t elapsed = nowMicroseconds - openedAt;
        due = 0;
        while (due + 1 < blocks.size() &&
               blocks[due + 1]->monotonicMicroseconds - unit.openedAt <= elapsed) {
            ++due;
        }
        if (due == lastBlock) due = blocks.size();  // nothing new since the last call
    }
    if (due < blocks.size()) {
        const Entry& entry = *blocks[due];
        std::memcpy(block, entry.record.data(), isd::kDataBlockSize);
        lastBlock = due;
        nextBlock = due + 1;
        note += " new=" + freshStations(entry.record.data()) + " (replayed)";
        return entry.result;
    }
    // No block due: the last sample is held, no longer new. A block has been delivered by
    // then: by calls the first call delivers block 0, and by times only a call that finds
    // the block it delivered last due again comes here.
    const Entry& held = *blocks[lastBlock];
    std::memcpy(block, held.record.data(), isd::kDataBlockSize);
    unsigned char* records = static_cast<unsigned char*>(block);
    for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
        records[isd::stationDataOffset(s) + isd::kNewDataOffset] = 0;
    }
    note += " new=none (replay held)";
    return held.result;
}

}  // namespace isdsim
