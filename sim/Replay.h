// Replay of a recording (recording/): the simulator answers as the recorded unit did.
//
// A recording is split into its units: each ISD_OpenTracker and the calls on its handle up
// to its close. The n-th open of the simulator replays the n-th recorded open (its result, a
// recorded failure included) and then answers every call on the unit from the calls
// recorded for it, in order and kind by kind (the station calls station by station): the
// recorded result, and the recorded record copied into the caller's. When the recorded
// calls of a kind run out, the last one is answered again. ISD_GetData delivers the recorded
// data blocks in order, one per call (pacing by calls) or the one due at the time since the
// open (pacing by times); after the last block it holds the last sample, with no station's
// new-data byte set.
//
// The data blocks are never held: loading reads the file once and keeps, for each unit, an
// index of the frames that hold its blocks (where each frame is, its first block's number
// and time); a replaying unit reads one frame at a time from the file as its blocks come
// due. The few other calls of a unit (identification, configuration) are kept as read. So
// a replay takes a few megabytes whatever the recording's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "recording/RecordingReader.h"

namespace isdsim {

class ReplayRecording {
public:
    // Where an entry lies: its frame's index and its index in the frame.
    struct Place {
        uint32_t frame = 0;
        uint32_t entry = 0;
        bool operator<(const Place& other) const {
            return frame != other.frame ? frame < other.frame : entry < other.entry;
        }
    };
    // A frame that holds data blocks of a unit.
    struct BlockFrame {
        uint32_t frame = 0;         // index in frames()
        uint64_t firstBlock = 0;    // number of the unit's first block in it, from 0
        uint64_t firstBlockAt = 0;  // its recorded monotonic microseconds
    };
    struct Unit {
        int32_t openResult = 0;
        uint64_t openedAt = 0;                 // recorded monotonic microseconds of the open
        Place opened;                          // the open's entry
        Place closed{UINT32_MAX, UINT32_MAX};  // its close's, or past the end
        std::vector<recording::Entry> calls;   // on its handle, ISD_GetData aside, in order
        std::vector<BlockFrame> blockFrames;   // in order
        uint64_t blocks = 0;                   // its data blocks
    };

    // Reads the recording file; null with error "PATH: byte N: PROBLEM" when it is refused.
    // salvage: what reads back of a cut-short or damaged recording is replayed.
    static std::shared_ptr<const ReplayRecording> load(const std::string& path, bool salvage,
                                                       std::string& error);
    // The same from a recording's bytes in memory.
    static std::shared_ptr<const ReplayRecording> fromBytes(std::vector<unsigned char> bytes,
                                                            bool salvage, std::string& error);

    const std::vector<Unit>& units() const { return recordedUnits; }
    const std::vector<recording::FrameRef>& frames() const { return frameRefs; }
    // The file (part) that frame n lies in: an index in parts().
    uint32_t partOf(std::size_t frame) const { return frameParts[frame]; }
    // The recording's files in order: the one given, then the parts it went on in.
    const std::vector<std::string>& parts() const { return partPaths; }
    // The file's path (or "the recording" when read from memory), for messages.
    const std::string& name() const { return sourceName; }
    // What the user is told at loading: what a salvage kept and left out, calls the recorder
    // dropped and when. One line each, without the simulator's prefix.
    const std::vector<std::string>& notices() const { return loadNotices; }

    // A new reader of part's bytes, one for each replaying unit; null with error.
    std::unique_ptr<recording::RecordingSource> openSource(uint32_t part, std::string& error) const;
    // Whether the entry at place is one of unit's data blocks.
    static bool isBlockOf(const Unit& unit, const Place& place, const recording::EntryView& entry);

private:
    class Indexer;
    // Reads each part once into made's index; false with error "NAME: byte N: PROBLEM".
    static bool index(ReplayRecording& made, bool salvage, std::string& error);

    std::vector<std::string> partPaths;  // none: bytes
    std::string sourceName;
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    std::vector<recording::FrameRef> frameRefs;
    std::vector<uint32_t> frameParts;
    std::vector<Unit> recordedUnits;
    std::vector<std::string> loadNotices;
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
    // A data block of the frame loaded: where its record lies in plain, its result and time.
    struct Block {
        std::size_t record = 0;
        int32_t result = 0;
        uint64_t at = 0;
    };
    // Makes blockFrames[index] the frame loaded; false with problem set when it cannot be read.
    bool loadFrame(std::size_t index);
    // The index in unit.blockFrames of the frame that holds block number.
    std::size_t frameOfBlock(uint64_t number) const;
    // By times: the number of the last block recorded at or before elapsed since the open.
    uint64_t blockDueAt(uint64_t elapsed);

    std::shared_ptr<const ReplayRecording> recording;
    const ReplayRecording::Unit& unit;
    bool byTime;
    uint64_t openedAt;
    std::map<uint32_t, std::vector<const recording::Entry*>> byKind;  // kind << 8 | station
    std::map<uint32_t, std::size_t> nextOfKind;

    std::unique_ptr<recording::RecordingSource> source;  // opened at the first block
    uint32_t sourcePart = 0;                             // the part it reads
    std::string problem;                                 // why a frame could not be read
    std::vector<unsigned char> plain;                    // the frame loaded, decompressed
    std::size_t loaded = SIZE_MAX;                       // its index in unit.blockFrames
    std::vector<Block> loadedBlocks;
    uint64_t nextBlock = 0;           // by calls: the next block to deliver
    uint64_t lastBlock = UINT64_MAX;  // the block delivered last, held after the last one
    unsigned char held[isd::kDataBlockSize] = {};
    int32_t heldResult = 0;
};

}  // namespace isdsim
