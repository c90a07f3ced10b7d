// Reads a recording file back: checks its header and every frame and entry, and refuses a
// file that is not a recording, is of another format version, for data blocks of another
// number of stations, corrupt or cut short, naming the byte offset and the problem.
//
// The reader streams: it holds one frame at a time, and every size a frame declares is
// checked against its bounds (and the compressed bytes it claims to expand from) before
// anything is allocated, so a recording of any length, or a crafted one, is read in a few
// megabytes. scanRecording walks a file once and hands each entry to a visitor with the
// frame it lies in; readFrame reads one of those frames again later (a replay's seek).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/RecordingFormat.h"

namespace recording {

struct ReadProblem {
    uint64_t offset = 0;  // byte offset in the file where the problem is
    std::string what;     // such as "the frame is cut short (120 of 4113 bytes)"
};

struct ReadOptions {
    // Keep what reads back of a damaged or cut-short recording (a crash of the recording
    // host) instead of refusing it: a damaged frame is passed over to the next frame that
    // reads back whole, and every problem is still reported.
    bool salvage = false;
};

// Where the bytes of a recording come from: a file, or bytes in memory (tests, fuzzing).
class RecordingSource {
public:
    virtual ~RecordingSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly length bytes at offset; false when the source cannot give them.
    virtual bool read(uint64_t offset, unsigned char* out, std::size_t length) = 0;
};

// The file at path; null with error "PATH: ..." when it cannot be read (a folder included).
std::unique_ptr<RecordingSource> openRecordingSource(const std::string& path, std::string& error);
// The bytes at data, which must outlive the source.
std::unique_ptr<RecordingSource> memoryRecordingSource(const unsigned char* data, std::size_t size);

// One entry as read, pointing into its frame's decompressed bytes (valid while the frame is).
struct EntryView {
    uint8_t kind = 0;
    RecordState recordState = RecordState::none;
    uint64_t monotonicMicroseconds = 0;
    int64_t wallMicroseconds = 0;
    int32_t result = 0;
    uint32_t argumentCount = 0;
    int32_t arguments[kMaxArguments] = {};
    const unsigned char* record = nullptr;
    uint32_t recordSize = 0;

    // The first argument (the handle of most calls), 0 when there is none.
    int32_t argument(uint32_t index) const { return index < argumentCount ? arguments[index] : 0; }
    bool isNote() const { return kind >= kCallKinds; }
};

// An owning copy, for what a reader keeps.
Entry copyEntry(const EntryView& view);

// A frame of the file, as the scan found it good.
struct FrameRef {
    uint64_t offset = 0;  // of its head in the file
    uint32_t compressedSize = 0;
    uint32_t plainSize = 0;
    uint32_t count = 0;  // entries
};

// What a scan saw, beside the entries it handed on.
struct ScanSummary {
    Header header;
    uint64_t fileSize = 0;
    bool complete = false;  // the end entry was read
    uint64_t dropped = 0;   // calls the recorder could not write, as its last note counts them
    uint64_t frames = 0;    // frames read back whole
    uint64_t calls = 0;     // call entries in them
    uint64_t readUpTo = 0;  // the byte after the last frame read back whole
    // The file the recording goes on in (its name, in the same folder); empty when none.
    std::string nextPart;
    // With salvage: every problem passed over, in the order met. Without: empty.
    std::vector<ReadProblem> damage;
};

class EntryVisitor {
public:
    virtual ~EntryVisitor() = default;
    // Before the entries of every frame that reads back whole; frameIndex counts from 0.
    virtual void frame(std::size_t frameIndex, const FrameRef& frame) {
        (void)frameIndex;
        (void)frame;
    }
    // Every entry of the frame in order, notes (dropped, end) included.
    virtual void entry(uint32_t entryIndex, const EntryView& entry) = 0;
    // After each frame: false, with what set, refuses the recording there.
    virtual bool keepReading(std::string& what) {
        (void)what;
        return true;
    }
};

// The header at the start of source; false with problem set when it is refused.
bool readHeader(RecordingSource& source, Header& header, uint64_t& headerSize,
                ReadProblem& problem);

// Reads source once, from its header to its last frame, handing each whole frame's entries
// to visitor. False, with problem set, when the recording is refused: the visitor has then
// seen the frames before the problem. With salvage the result is true once the header
// reads, problem is the first problem (empty when none) and summary.damage lists them all.
bool scanRecording(RecordingSource& source, EntryVisitor& visitor, ScanSummary& summary,
                   ReadProblem& problem, const ReadOptions& options = ReadOptions());

// Reads the frame that a scan found good into plain (decompressed) again; false with
// problem set when the source changed since.
bool readFrame(RecordingSource& source, const FrameRef& frame, std::vector<unsigned char>& plain,
               ReadProblem& problem);
// The entries of a frame read by readFrame, in order, to visitor.entry.
void visitEntries(const std::vector<unsigned char>& plain, uint32_t count, EntryVisitor& visitor);

// A whole recording in memory, for what is short (tests, the fuzzer).
struct Recording {
    Header header;
    std::vector<Entry> entries;  // in the order they were recorded, the notes excluded
    bool complete = false;       // the end entry was read
    uint64_t dropped = 0;        // entries the recorder dropped (its queue was full)
};

// True when the bytes begin like a recording (its magic), whatever follows.
bool looksLikeRecording(const unsigned char* data, std::size_t size);

// Parses a whole file's bytes into out. False, with problem set, when the file is refused;
// out then holds the entries of the frames before the problem.
bool parseRecording(const unsigned char* data, std::size_t size, Recording& out,
                    ReadProblem& problem, const ReadOptions& options = ReadOptions());

// Reads the file at path. On refusal message is "PATH: byte N: PROBLEM"; with salvage the
// same message tells what was left out while the result is true (message empty when whole).
bool readRecordingFile(const std::string& path, Recording& out, std::string& message,
                       const ReadOptions& options = ReadOptions());

// The path of the part that the recording at path goes on in, under the name its last part
// gives (summary.nextPart): beside it. False, with error "PATH: ...", for a name that is not
// a plain file name.
bool nextPartPath(const std::string& path, const std::string& name, std::string& next,
                  std::string& error);

// "PATH: byte N: PROBLEM".
std::string problemMessage(const std::string& path, const ReadProblem& problem);

// Decompressed bytes that a frame may claim for each compressed byte: zlib's deflate never
// gives more than about 1032 to 1, so a frame that claims more is damaged or crafted.
constexpr uint32_t kMaxExpansion = 1032;

}  // namespace recording
