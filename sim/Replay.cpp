/*
 * Indexes a recording in one pass and then plays its units back. The Indexer keeps opens and the
 * other handle calls in memory, but of the data blocks only which frames hold them, so their bytes
 * are read from the source again when asked for. ReplayUnit answers configuration calls from the
 * kept ones and getData from one loaded frame at a time, either block by block or by elapsed time.
 * Frames are numbered across all parts of a recording, and a Place (frame, entry) orders entries
 * throughout, which tells apart units that had the same handle.
 */
#include "sim/Replay.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/Platform.h"
#include "sim/SimulatedSample.h"

namespace isdsim {

namespace {

using recording::Entry;
using recording::EntryView;

// True for the calls whose first argument is a tracker handle. Kinds from kCallKinds up are the
// recorder's notes, not calls.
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

// A unit's opens, identification and configuration calls are a few dozen and a few KB; a
// file of far more is damaged or crafted, and would take the memory the streaming saves.
constexpr uint64_t kMaxKeptBytes = 1u << 20;

// The kind lies above the low byte, the station in it: kind 3 with station 2 gives 0x302. Calls
// that stationOf gives no station are filed under 0, so answer must be asked for them with station
// 0.
uint32_t keyOf(uint8_t kind, int32_t station) {
    return uint32_t{kind} << 8 | (static_cast<uint32_t>(station) & 0xFF);
}

// The local time of day of a recorded wall-clock time, "12:03:10".
std::string timeOfDay(int64_t wallMicroseconds) {
    std::tm local{};
    if (!platform::toLocalTime(static_cast<std::time_t>(wallMicroseconds / 1000000), local)) {
        return "an unknown time";
    }
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

// Builds the index of a recording in its one pass: the units, their calls, the frames that
// hold their data blocks, and the notices of the calls the recorder dropped.
class ReplayRecording::Indexer : public recording::EntryVisitor {
public:
    // One Indexer serves all parts of a recording, so open handles, the loss count and the kept
    // bytes carry over from one part to the next.
    explicit Indexer(ReplayRecording& made) : made(made) {}

    void frame(std::size_t, const recording::FrameRef& frame) override {
        // The place in frameRefs, not the scan's own frame index, which starts at 0 again with
        // each part.
        current = static_cast<uint32_t>(made.frameRefs.size());
        made.frameRefs.push_back(frame);
        made.frameParts.push_back(part);
    }
    uint32_t part = 0;  // the part being read

    void entry(uint32_t n, const EntryView& entry) override {
        const Place place{current, n};
        if (entry.kind == static_cast<uint8_t>(recording::EntryKind::nextPart)) return;
        if (entry.isNote()) {
            noteLoss(entry);
            return;
        }
        if (kept > kMaxKeptBytes) return;  // refused after this frame
        if (entry.kind == recording::kOpenTracker) {
            // Opens are counted too, so a file of nothing but opens also meets the limit.
            kept += sizeof(Unit);
            Unit unit;
            unit.openResult = entry.result;
            unit.openedAt = entry.monotonicMicroseconds;
            unit.opened = place;
            made.recordedUnits.push_back(std::move(unit));
            // A failed open stays in the list of units but gets no handle, so no later call is
            // joined to it.
            if (entry.result > 0) live[entry.result] = made.recordedUnits.size() - 1;
            return;
        }
        if (!hasHandle(entry.kind) || entry.argumentCount == 0) return;
        const auto found = live.find(entry.arguments[0]);
        // Calls on a handle with no recorded open before them belong to no unit and are left out.
        if (found == live.end()) return;
        Unit& unit = made.recordedUnits[found->second];
        if (entry.kind == recording::kGetData) {
            // Only calls that brought back a record count as blocks; isBlockOf applies the same
            // test, and loadFrame compares the two counts.
            if (entry.recordState != recording::RecordState::bytes) return;
            if (unit.blockFrames.empty() || unit.blockFrames.back().frame != current) {
                // Added at the unit's first block in this frame, with the number of blocks before
                // it. With 100 blocks in one frame and 80 in the next, the entries start at 0 and
                // 100 and unit.blocks ends at 180.
                unit.blockFrames.push_back({current, unit.blocks, entry.monotonicMicroseconds});
            }
            ++unit.blocks;
            return;
        }
        kept += sizeof(Entry) + 4u * entry.argumentCount + entry.recordSize;
        // A copy, since the view points into the frame's bytes and dies with them.
        unit.calls.push_back(recording::copyEntry(entry));
        if (entry.kind == recording::kCloseTracker) {
            unit.closed = place;
            // Done after the close itself was kept with the unit. From here on the same handle
            // value can belong to a new open.
            live.erase(found);
        }
    }

    // Asked after each frame. Because entry stops adding once the limit is passed, kept exceeds it
    // by no more than one entry however large the frame is.
    bool keepReading(std::string& what) override {
        if (kept <= kMaxKeptBytes) return true;
        what = "the recording holds more than " + std::to_string(kMaxKeptBytes >> 20) +
               " MiB of opens and calls besides its data blocks, which a replay keeps in "
               "memory (the file is damaged or not a recorder's)";
        return false;
    }

private:
    // The recorder's notes count its losses so far: each rise is told with its time.
    void noteLoss(const EntryView& note) {
        // The 64-bit total comes as two signed halves, low first. Each goes through uint32_t, as a
        // low half with its top bit set would otherwise extend its sign over the high one.
        const uint64_t total = uint64_t{static_cast<uint32_t>(note.arguments[0])} |
                               uint64_t{static_cast<uint32_t>(note.arguments[1])} << 32;
        // Totals of 5, 5 and 8 give two notices, of 5 and of 3 calls.
        if (total <= lost) return;
        const uint64_t rise = total - lost;
        lost = total;
        const bool end = note.kind == static_cast<uint8_t>(recording::EntryKind::end);
        made.loadNotices.push_back(
            std::to_string(rise) + (rise == 1 ? " call was " : " calls were ") +
            (end ? "not written (past the size limit, or the disk failed or hung at the close)"
                 : "dropped at " + timeOfDay(note.wallMicroseconds) + " while the disk was slow"));
    }

    ReplayRecording& made;
    uint64_t kept = 0;  // bytes of the opens and calls kept in memory, about
    uint32_t current = 0;
    std::map<int32_t, std::size_t> live;  // handle -> unit, between its open and its close
    uint64_t lost = 0;
};

// Scans part after part until one names no successor, adding each path to partPaths before the
// loop comes round to open it. On false, made may be partly filled and is not to be used; load and
// fromBytes drop it.
bool ReplayRecording::index(ReplayRecording& made, bool salvage, std::string& error) {
    Indexer indexer(made);
    for (uint32_t part = 0;; ++part) {
        const std::string name = made.bytes ? made.sourceName : made.partPaths[part];
        std::unique_ptr<recording::RecordingSource> source = made.openSource(part, error);
        if (!source) return false;
        indexer.part = part;
        recording::ScanSummary summary;
        recording::ReadProblem problem;
        recording::ReadOptions options;
        options.salvage = salvage;
        if (!recording::scanRecording(*source, indexer, summary, problem, options)) {
            error = recording::problemMessage(name, problem);
            return false;
        }
        // Damage is listed only with salvage; without it the scan has already failed above.
        if (!summary.damage.empty()) {
            for (const recording::ReadProblem& damage : summary.damage) {
                made.loadNotices.push_back(recording::problemMessage(name, damage));
            }
            made.loadNotices.push_back(
                name + ": salvaged " + std::to_string(summary.calls) + " calls in " +
                std::to_string(summary.frames) + " frames; reading stopped at byte " +
                std::to_string(summary.readUpTo) + " of " + std::to_string(summary.fileSize));
        }
        // Bytes in memory have no folder to look in, so a next part they name is not followed.
        if (summary.nextPart.empty() || made.bytes) return true;
        // The next part lies beside this one, under the name this part gives it.
        std::string path;
        if (!recording::nextPartPath(name, summary.nextPart, path, error)) return false;
        // Two parts that name each other would otherwise be read in turn without end.
        if (std::find(made.partPaths.begin(), made.partPaths.end(), path) != made.partPaths.end()) {
            error = name + ": the next part \"" + summary.nextPart + "\" was read before";
            return false;
        }
        made.partPaths.push_back(path);
    }
}

std::shared_ptr<const ReplayRecording> ReplayRecording::load(const std::string& path, bool salvage,
                                                             std::string& error) {
    auto made = std::shared_ptr<ReplayRecording>(new ReplayRecording());
    made->partPaths.push_back(path);
    made->sourceName = path;
    try {
        if (!index(*made, salvage, error)) return nullptr;
    } catch (const std::bad_alloc&) {
        // The calls kept beside the index of a very long recording, in a full address space.
        error = path + ": not enough memory to index the recording";
        return nullptr;
    }
    return made;
}

std::shared_ptr<const ReplayRecording> ReplayRecording::fromBytes(std::vector<unsigned char> bytes,
                                                                  bool salvage,
                                                                  std::string& error) {
    auto made = std::shared_ptr<ReplayRecording>(new ReplayRecording());
    made->bytes = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
    made->sourceName = "the recording";
    if (!index(*made, salvage, error)) return nullptr;
    return made;
}

std::unique_ptr<recording::RecordingSource> ReplayRecording::openSource(uint32_t part,
                                                                        std::string& error) const {
    // The source points into bytes, so this object has to outlive it; ReplayUnit holds the
    // recording by shared pointer.
    if (bytes) return recording::memoryRecordingSource(bytes->data(), bytes->size());
    return recording::openRecordingSource(partPaths[part], error);
}

// The handle alone does not settle it, as a closed handle can be given out again. If a unit with
// handle 5 closes at entry 40 of a frame and another opens as 5 at entry 41, a block at entry 50
// fails the closed test of the first and passes for the second.
bool ReplayRecording::isBlockOf(const Unit& unit, const Place& place, const EntryView& entry) {
    return entry.kind == recording::kGetData &&
           entry.recordState == recording::RecordState::bytes && entry.argumentCount > 0 &&
           entry.arguments[0] == unit.openResult && unit.opened < place && !(unit.closed < place);
}

// The parameter recording is moved from first, so unit is looked up through this->recording, which
// therefore has to be declared before unit. byKind keeps pointers into unit.calls, which must not
// change afterwards.
ReplayUnit::ReplayUnit(std::shared_ptr<const ReplayRecording> recording, std::size_t unit,
                       bool byTime, uint64_t openedAt)
    : recording(std::move(recording)),
      unit(this->recording->units()[unit]),
      byTime(byTime),
      openedAt(openedAt) {
    for (const Entry& entry : this->unit.calls) {
        byKind[keyOf(entry.kind, stationOf(entry))].push_back(&entry);
    }
}

// Gives the recorded calls of one kind and station in their order and then repeats the last: with
// three recorded, successive calls get the first, second, third, third. A kind never recorded
// returns 0 and leaves out untouched.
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
        // The smaller size wins, so a short record leaves the rest of out as it was.
        std::memcpy(out, entry.record.data(), std::min(outSize, entry.record.size()));
    }
    note += " (replayed)";
    return entry.result;
}

namespace {

// The data blocks of one unit in a frame, with where their records lie in its bytes.
template <typename Block>
class BlockCollector : public recording::EntryVisitor {
public:
    BlockCollector(const ReplayRecording::Unit& unit, uint32_t frame,
                   const std::vector<unsigned char>& plain, std::vector<Block>& blocks)
        : unit(unit), frame(frame), plain(plain), blocks(blocks) {}
    void entry(uint32_t n, const EntryView& entry) override {
        if (!ReplayRecording::isBlockOf(unit, {frame, n}, entry)) return;
        // Kept as an offset into plain, from which getData later copies the record.
        blocks.push_back({static_cast<std::size_t>(entry.record - plain.data()), entry.result,
                          entry.monotonicMicroseconds});
    }

private:
    const ReplayRecording::Unit& unit;
    uint32_t frame;
    const std::vector<unsigned char>& plain;
    std::vector<Block>& blocks;
};

}  // namespace

// Makes the unit's blocks in blockFrames[index] available in plain and loadedBlocks; index counts
// the unit's own frames, place.frame those of the recording. On false, problem says why.
bool ReplayUnit::loadFrame(std::size_t index) {
    if (loaded == index) return true;
    const ReplayRecording::BlockFrame& place = unit.blockFrames[index];
    const uint32_t part = recording->partOf(place.frame);
    // The source stays open between frames of the same part. After a failed open it is null, so
    // the next call tries again.
    if (!source || sourcePart != part) {
        source = recording->openSource(part, problem);
        sourcePart = part;
        if (!source) return false;
    }
    const recording::FrameRef& frame = recording->frames()[place.frame];
    recording::ReadProblem read;
    // Cleared before plain is overwritten, so that a failure below cannot leave the old index
    // standing for bytes that are gone.
    loaded = SIZE_MAX;
    loadedBlocks.clear();
    if (!recording::readFrame(*source, frame, plain, read)) {
        problem = recording::problemMessage(
            recording->parts().empty() ? recording->name() : recording->parts()[part], read);
        return false;
    }
    BlockCollector<Block> collector(unit, place.frame, plain, loadedBlocks);
    recording::visitEntries(plain, frame.count, collector);
    // The count the index expects: up to the next frame's first block, or to unit.blocks for the
    // last frame. Starts of 100 and 180 mean 80 blocks here, and any other number means the file
    // is not the one indexed.
    const uint64_t inFrame =
        (index + 1 < unit.blockFrames.size() ? unit.blockFrames[index + 1].firstBlock
                                             : unit.blocks) -
        place.firstBlock;
    if (loadedBlocks.size() != inFrame) {
        problem = recording->name() + ": byte " + std::to_string(frame.offset) +
                  ": the frame changed since the file was read";
        return false;
    }
    loaded = index;
    return true;
}

// Finds the first frame that starts after number and steps back one. With starts 0 and 100, block
// 99 lies in frame 0 and block 100 in frame 1. The number has to be below unit.blocks, and the
// first frame starts at 0, so there is a frame to step back to.
std::size_t ReplayUnit::frameOfBlock(uint64_t number) const {
    const auto after = std::upper_bound(
        unit.blockFrames.begin(), unit.blockFrames.end(), number,
        [](uint64_t n, const ReplayRecording::BlockFrame& frame) { return n < frame.firstBlock; });
    return static_cast<std::size_t>(after - unit.blockFrames.begin()) - 1;
}

// The number of the newest block due at elapsed microseconds after the open, or unit.blocks when
// its frame cannot be loaded. With an open at 1000000 and frames starting at 1010000 and 1500000,
// an elapsed 600000 picks the second frame; in it a block at 1590000 is due and one at 1605000 is
// not.
uint64_t ReplayUnit::blockDueAt(uint64_t elapsed) {
    // The last frame whose first block is due; the first frame when none is yet.
    const auto after =
        std::upper_bound(unit.blockFrames.begin(), unit.blockFrames.end(), elapsed,
                         [this](uint64_t time, const ReplayRecording::BlockFrame& frame) {
                             return time < frame.firstBlockAt - unit.openedAt;
                         });
    const std::size_t index = after == unit.blockFrames.begin()
                                  ? 0
                                  : static_cast<std::size_t>(after - unit.blockFrames.begin()) - 1;
    if (!loadFrame(index)) return unit.blocks;
    uint64_t due = unit.blockFrames[index].firstBlock;
    // Starts at 1 because the frame's first block is the answer in any case, even before its time
    // when nothing is due yet.
    for (std::size_t i = 1; i < loadedBlocks.size(); ++i) {
        if (loadedBlocks[i].at - unit.openedAt > elapsed) break;
        due = unit.blockFrames[index].firstBlock + i;
    }
    return due;
}

// By count, each call delivers the next block. By time, it delivers the newest one due, so blocks
// between two calls can be skipped. A due of unit.blocks means nothing new to deliver and leads to
// the held sample.
int32_t ReplayUnit::getData(void* block, uint64_t nowMicroseconds, std::string& note) {
    if (unit.blocks == 0) {
        note += " (not in the recording)";
        return 0;
    }
    uint64_t due = nextBlock;
    if (byTime) {
        // This openedAt is on the replay's clock, while blockDueAt measures from the recorded
        // open; only the elapsed time is common to both.
        due = blockDueAt(nowMicroseconds - openedAt);
        if (due == lastBlock) due = unit.blocks;  // nothing new since the last call
    }
    if (due < unit.blocks) {
        const std::size_t index = frameOfBlock(due);
        if (!loadFrame(index)) {
            note += " (the recording cannot be read: " + problem + ")";
            return 0;
        }
        const Block& found = loadedBlocks[due - unit.blockFrames[index].firstBlock];
        // held is a copy of its own, because plain is replaced when another frame is loaded.
        std::memcpy(held, plain.data() + found.record, sizeof held);
        std::memcpy(block, held, sizeof held);
        heldResult = found.result;
        lastBlock = due;
        // Moved on only after a block was delivered, so a frame that could not be read is tried
        // again by the next call.
        nextBlock = due + 1;
        note += " new=" + freshStations(held) + " (replayed)";
        return found.result;
    }
    // No block was delivered yet, so there is nothing to hold. The unit has blocks, so this is
    // reached only by time, when blockDueAt could not load the frame and left its reason in
    // problem.
    if (lastBlock == UINT64_MAX) {
        note += " (the recording cannot be read: " + problem + ")";
        return 0;
    }
    // No block due: the last sample is held, no longer new.
    std::memcpy(block, held, sizeof held);
    unsigned char* records = static_cast<unsigned char*>(block);
    for (int32_t s = 1; s <= isd::kMaxStations; ++s) {
        // Only the caller's copy loses its new-data marks; held keeps them as recorded.
        records[isd::stationDataOffset(s) + isd::kNewDataOffset] = 0;
    }
    note += " new=none (replay held)";
    return heldResult;
}

}  // namespace isdsim
