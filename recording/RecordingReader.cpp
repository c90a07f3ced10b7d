#include "recording/RecordingReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "driver/unitclient/IsdApi.h"
#include "platform/TextHelpers.h"

namespace recording {

namespace {

// Bytes read at a time while looking for the next frame's magic after damage.
constexpr std::size_t kResyncChunk = 64u << 10;

bool validKind(uint8_t kind) {
    return kind < kCallKinds || kind == static_cast<uint8_t>(EntryKind::dropped) ||
           kind == static_cast<uint8_t>(EntryKind::end) ||
           kind == static_cast<uint8_t>(EntryKind::nextPart);
}

bool isEnd(const EntryView& entry) { return entry.kind == static_cast<uint8_t>(EntryKind::end); }

uint64_t droppedOf(const EntryView& note) {
    return uint64_t{static_cast<uint32_t>(note.arguments[0])} |
           uint64_t{static_cast<uint32_t>(note.arguments[1])} << 32;
}

class FileSource : public RecordingSource {
public:
    FileSource(const std::string& path, uint64_t size)
        : file(path, std::ios::in | std::ios::binary), bytes(size) {}
    bool good() const { return static_cast<bool>(file); }
    uint64_t size() const override { return bytes; }
    bool read(uint64_t offset, unsigned char* out, std::size_t length) override {
        if (offset > bytes || length > bytes - offset) return false;
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<std::size_t>(file.gcount()) == length;
    }

private:
    std::ifstream file;
    uint64_t bytes;
};

class MemorySource : public RecordingSource {
public:
    MemorySource(const unsigned char* data, std::size_t size) : data(data), bytes(size) {}
    uint64_t size() const override { return bytes; }
    bool read(uint64_t offset, unsigned char* out, std::size_t length) override {
        if (offset > bytes || length > bytes - offset) return false;
        if (length > 0) std::memcpy(out, data + offset, length);
        return true;
    }

private:
    const unsigned char* data;
    std::size_t bytes;
};

bool fail(ReadProblem& problem, uint64_t offset, std::string what) {
    problem.offset = offset;
    problem.what = std::move(what);
    return false;
}

// Decodes the entry at bytes[at, length) into view and moves at past it; false with what set.
bool decodeEntry(const unsigned char* bytes, std::size_t length, std::size_t& at, EntryView& view,
                 std::string& what) {
    if (length - at < kEntryHeadSize) {
        what = "it is cut short";
        return false;
    }
    const unsigned char* head = bytes + at;
    view.kind = head[0];
    const uint8_t argumentCount = head[1];
    const uint8_t state = head[2];
    const uint32_t recordSize = getU32(head + 4);
    if (!validKind(view.kind)) {
        what = "unknown kind " + std::to_string(view.kind);
        return false;
    }
    if (argumentCount > kMaxArguments || state > 2 || head[3] != 0 || recordSize > kMaxRecordSize ||
        (state != static_cast<uint8_t>(RecordState::bytes) && recordSize != 0)) {
        what = "its head is corrupt";
        return false;
    }
    const std::size_t entrySize = kEntryHeadSize + 4u * argumentCount + recordSize;
    if (length - at < entrySize) {
        what = "it is cut short";
        return false;
    }
    view.recordState = static_cast<RecordState>(state);
    view.monotonicMicroseconds = getU64(head + 8);
    view.wallMicroseconds = static_cast<int64_t>(getU64(head + 16));
    view.result = static_cast<int32_t>(getU32(head + 24));
    view.argumentCount = argumentCount;
    for (uint8_t i = 0; i < argumentCount; ++i) {
        view.arguments[i] = static_cast<int32_t>(getU32(head + kEntryHeadSize + 4u * i));
    }
    view.record = head + kEntryHeadSize + 4u * argumentCount;
    view.recordSize = recordSize;
    if (view.kind == kGetData && view.recordState == RecordState::bytes &&
        recordSize != isd::kDataBlockSize) {
        what = "a data block of " + std::to_string(recordSize) +
               " bytes, but this build reads blocks of " + std::to_string(isd::kDataBlockSize) +
               " (" + std::to_string(isd::kMaxStations) + " stations)";
        return false;
    }
    if (view.isNote() && argumentCount != 2) {
        what = "its head is corrupt";
        return false;
    }
    at += entrySize;
    return true;
}

// Checks the decompressed entries of the frame at offset before anyone sees them: whole
// entries, count of them, nothing after the last and nothing after the recording's end.
bool checkEntries(const std::vector<unsigned char>& plain, uint32_t count, uint64_t offset,
                  bool& ended, ReadProblem& problem) {
    std::size_t at = 0;
    EntryView view;
    std::string what;
    for (uint32_t n = 0; n < count; ++n) {
        if (ended) what = "it follows the recording's end";
        if (ended || !decodeEntry(plain.data(), plain.size(), at, view, what)) {
            return fail(problem, offset,
                        "entry " + std::to_string(n + 1) + " of the frame: " + what);
        }
        if (isEnd(view)) ended = true;
    }
    if (at != plain.size())
        return fail(problem, offset, "the frame holds bytes after its last entry");
    return true;
}

// Reads and checks the frame at offset: its head, its declared sizes against their bounds
// (before anything is allocated), its CRC, its decompression and its entries. ended: the
// end entry was read before it (and is set when it holds the end).
bool readCheckedFrame(RecordingSource& source, uint64_t offset, FrameRef& frame,
                      std::vector<unsigned char>& compressed, std::vector<unsigned char>& plain,
                      bool& ended, ReadProblem& problem) {
    const uint64_t remaining = source.size() - offset;
    unsigned char head[kFrameHeadSize];
    if (remaining < kFrameHeadSize) {
        return fail(problem, offset,
                    "the frame head is cut short (" + std::to_string(remaining) + " of " +
                        std::to_string(kFrameHeadSize) + " bytes)");
    }
    if (!source.read(offset, head, kFrameHeadSize)) {
        return fail(problem, offset, "the file cannot be read here");
    }
    if (std::memcmp(head, kFrameMagic, sizeof kFrameMagic) != 0) {
        return fail(problem, offset, "no frame begins here (the file is corrupt)");
    }
    if (ended) return fail(problem, offset, "there are frames after the recording's end");
    frame.offset = offset;
    frame.compressedSize = getU32(head + 4);
    frame.plainSize = getU32(head + 8);
    frame.count = getU32(head + 12);
    if (frame.plainSize > kMaxFrameEntryBytes) {
        return fail(problem, offset + 8,
                    "the frame's size " + std::to_string(frame.plainSize) + " is impossible");
    }
    if (frame.compressedSize > remaining - kFrameHeadSize) {
        return fail(problem, offset,
                    "the frame is cut short (" + std::to_string(remaining - kFrameHeadSize) +
                        " of " + std::to_string(frame.compressedSize) + " bytes)");
    }
    if (uint64_t{frame.plainSize} > uint64_t{frame.compressedSize} * kMaxExpansion) {
        return fail(problem, offset + 8,
                    "the frame claims " + std::to_string(frame.plainSize) + " bytes from " +
                        std::to_string(frame.compressedSize) +
                        " compressed, more than zlib gives (the frame is corrupt)");
    }
    if (frame.count > frame.plainSize / kEntryHeadSize) {
        return fail(problem, offset + 12,
                    "the frame's entry count " + std::to_string(frame.count) +
                        " does not fit its size " + std::to_string(frame.plainSize));
    }
    // Within the bounds checked above (at most 16 MiB each), yet an address space nearly
    // full may still refuse them.
    try {
        compressed.resize(frame.compressedSize);
        plain.resize(frame.plainSize);
    } catch (const std::bad_alloc&) {
        return fail(problem, offset,
                    "not enough memory to read the frame (" +
                        std::to_string(uint64_t{frame.compressedSize} + frame.plainSize) +
                        " bytes)");
    }
    if (!source.read(offset + kFrameHeadSize, compressed.data(), compressed.size())) {
        return fail(problem, offset, "the file cannot be read here");
    }
    if (static_cast<uint32_t>(crc32(0L, compressed.data(), frame.compressedSize)) !=
        getU32(head + 16)) {
        return fail(problem, offset, "the frame is corrupt (its CRC does not match)");
    }
    uLongf plainLength = frame.plainSize;
    // A zero-length buffer still needs a valid address for zlib.
    unsigned char none = 0;
    if (uncompress(plain.empty() ? &none : plain.data(), &plainLength, compressed.data(),
                   frame.compressedSize) != Z_OK ||
        plainLength != frame.plainSize) {
        return fail(problem, offset, "the frame is corrupt (it does not decompress to its size)");
    }
    return checkEntries(plain, frame.count, offset, ended, problem);
}

// After damage at offset: the next offset where a whole frame reads back, or the file's size
// when there is none.
uint64_t nextGoodFrame(RecordingSource& source, uint64_t offset, bool ended,
                       std::vector<unsigned char>& compressed, std::vector<unsigned char>& plain) {
    std::vector<unsigned char> chunk;
    const uint64_t size = source.size();
    for (uint64_t at = offset + 1; at + kFrameHeadSize <= size;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<uint64_t>(kResyncChunk, size - at));
        chunk.resize(length);
        if (!source.read(at, chunk.data(), length)) return size;
        for (std::size_t i = 0; i + sizeof kFrameMagic <= length; ++i) {
            if (std::memcmp(chunk.data() + i, kFrameMagic, sizeof kFrameMagic) != 0) continue;
            FrameRef frame;
            ReadProblem ignored;
            bool endedCopy = ended;
            if (readCheckedFrame(source, at + i, frame, compressed, plain, endedCopy, ignored)) {
                return at + i;
            }
        }
        // The magic may straddle two chunks.
        at += length > sizeof kFrameMagic ? length - (sizeof kFrameMagic - 1) : length;
    }
    return size;
}

class Collector : public EntryVisitor {
public:
    explicit Collector(Recording& out) : out(out) {}
    void entry(uint32_t, const EntryView& entry) override {
        if (!entry.isNote()) out.entries.push_back(copyEntry(entry));
    }

private:
    Recording& out;
};

}  // namespace

std::unique_ptr<RecordingSource> openRecordingSource(const std::string& path, std::string& error) {
    std::error_code failure;
    const std::filesystem::path where(path);
    if (std::filesystem::is_directory(where, failure)) {
        error = path + ": cannot read the file (it is a folder)";
        return nullptr;
    }
    const std::uintmax_t size = std::filesystem::file_size(where, failure);
    if (failure) {
        error = path + ": cannot read the file";
        return nullptr;
    }
    auto source = std::make_unique<FileSource>(path, static_cast<uint64_t>(size));
    if (!source->good()) {
        error = path + ": cannot read the file";
        return nullptr;
    }
    return source;
}

std::unique_ptr<RecordingSource> memoryRecordingSource(const unsigned char* data,
                                                       std::size_t size) {
    return std::make_unique<MemorySource>(data, size);
}

Entry copyEntry(const EntryView& view) {
    Entry entry;
    entry.kind = view.kind;
    entry.recordState = view.recordState;
    entry.monotonicMicroseconds = view.monotonicMicroseconds;
    entry.wallMicroseconds = view.wallMicroseconds;
    entry.result = view.result;
    entry.arguments.assign(view.arguments, view.arguments + view.argumentCount);
    entry.record.assign(view.record, view.record + view.recordSize);
    return entry;
}

bool readHeader(RecordingSource& source, Header& h, uint64_t& headerSize, ReadProblem& problem) {
    const uint64_t size = source.size();
    unsigned char fixed[kHeaderFixedSize];
    const std::size_t first = static_cast<std::size_t>(std::min<uint64_t>(size, sizeof fixed));
    if (size == 0) return fail(problem, 0, "not a recording (the file is empty)");
    if (!source.read(0, fixed, first)) return fail(problem, 0, "the file cannot be read");
    if (!looksLikeRecording(fixed, first)) {
        return fail(problem, 0,
                    "not a recording (it does not begin with the recording's magic bytes)");
    }
    if (first < 16) return fail(problem, size, "the header is cut short");
    h.version = getU32(fixed + 8);
    if (h.version != kFormatVersion) {
        return fail(problem, 8,
                    "format version " + std::to_string(h.version) +
                        ", but this build reads version " + std::to_string(kFormatVersion));
    }
    const uint32_t declared = getU32(fixed + 12);
    if (declared < kHeaderFixedSize + 4 || declared > kHeaderFixedSize + 4 + 2 * 65535u) {
        return fail(problem, 12, "the header size " + std::to_string(declared) + " is impossible");
    }
    if (declared > size) return fail(problem, size, "the header is cut short");
    std::vector<unsigned char> bytes(declared);
    if (!source.read(0, bytes.data(), declared)) return fail(problem, 0, "the file cannot be read");
    const unsigned char* data = bytes.data();
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, data, declared - 4));
    if (crc != getU32(data + declared - 4)) {
        return fail(problem, declared - 4, "the header is corrupt (its CRC does not match)");
    }
    h.byteOrder = data[16];
    h.pointerBits = data[17];
    h.stationsPerBlock = getU16(data + 18);
    h.stationRecordSize = getU32(data + 20);
    h.startWallMicroseconds = static_cast<int64_t>(getU64(data + 24));
    h.startMonotonicMicroseconds = getU64(data + 32);
    const uint16_t platformLength = getU16(data + 40);
    const uint16_t pathLength = getU16(data + 42);
    if (kHeaderFixedSize + platformLength + pathLength + 4u != declared) {
        return fail(problem, 40, "the header's text lengths do not match its size");
    }
    if (h.byteOrder != 1 && h.byteOrder != 2) {
        return fail(problem, 16, "the byte order " + std::to_string(h.byteOrder) + " is unknown");
    }
    if (h.byteOrder != machineByteOrder()) {
        return fail(problem, 16, "recorded on a machine of the other byte order");
    }
    if (h.stationsPerBlock != isd::kMaxStations || h.stationRecordSize != isd::kStationDataSize) {
        return fail(
            problem, 18,
            "the recording is for " + std::to_string(h.stationsPerBlock) + " stations of " +
                std::to_string(h.stationRecordSize) + " bytes a data block, but this build reads " +
                std::to_string(isd::kMaxStations) + " of " + std::to_string(isd::kStationDataSize));
    }
    const char* texts = reinterpret_cast<const char*>(data + kHeaderFixedSize);
    h.platform.assign(texts, platformLength);
    h.libraryPath.assign(texts + platformLength, pathLength);
    headerSize = declared;
    return true;
}

bool scanRecording(RecordingSource& source, EntryVisitor& visitor, ScanSummary& summary,
                   ReadProblem& problem, const ReadOptions& options) {
    summary = ScanSummary();
    problem = ReadProblem();
    summary.fileSize = source.size();
    uint64_t at = 0;
    if (!readHeader(source, summary.header, at, problem)) return false;
    summary.readUpTo = at;
    std::vector<unsigned char> compressed;
    std::vector<unsigned char> plain;
    bool ended = false;
    const auto passOver = [&](const ReadProblem& found) {
        summary.damage.push_back(found);
        if (problem.what.empty()) problem = found;
    };
    while (at < summary.fileSize) {
        FrameRef frame;
        ReadProblem found;
        bool endedNow = ended;
        if (!readCheckedFrame(source, at, frame, compressed, plain, endedNow, found)) {
            if (!options.salvage) {
                problem = found;
                return false;
            }
            passOver(found);
            // Nothing after the end is kept, and a frame whose head lies is passed over to
            // the next frame that reads back whole.
            if (ended) break;
            at = nextGoodFrame(source, at, ended, compressed, plain);
            continue;
        }
        ended = endedNow;
        visitor.frame(static_cast<std::size_t>(summary.frames), frame);
        std::size_t offset = 0;
        EntryView view;
        std::string what;
        for (uint32_t n = 0; n < frame.count; ++n) {
            decodeEntry(plain.data(), plain.size(), offset, view, what);  // checked above
            if (view.kind == static_cast<uint8_t>(EntryKind::nextPart)) {
                summary.nextPart.assign(reinterpret_cast<const char*>(view.record),
                                        view.recordSize);
            } else if (view.isNote()) {
                summary.dropped = droppedOf(view);
                if (isEnd(view)) summary.complete = true;
            } else {
                ++summary.calls;
            }
            visitor.entry(n, view);
        }
        std::string refused;
        if (!visitor.keepReading(refused)) {
            fail(problem, at, refused);
            return false;
        }
        ++summary.frames;
        at += kFrameHeadSize + frame.compressedSize;
        summary.readUpTo = at;
    }
    if (!summary.complete) {
        ReadProblem found;
        fail(found, summary.fileSize,
             "the recording ends without its end entry (cut short: the recording host may "
             "have stopped before its last close)");
        if (!options.salvage) {
            problem = found;
            return false;
        }
        passOver(found);
    }
    return true;
}

bool readFrame(RecordingSource& source, const FrameRef& frame, std::vector<unsigned char>& plain,
               ReadProblem& problem) {
    std::vector<unsigned char> compressed;
    FrameRef read;
    bool ended = false;
    if (!readCheckedFrame(source, frame.offset, read, compressed, plain, ended, problem)) {
        return false;
    }
    if (read.compressedSize != frame.compressedSize || read.count != frame.count) {
        return fail(problem, frame.offset, "the frame changed since the file was read");
    }
    return true;
}

void visitEntries(const std::vector<unsigned char>& plain, uint32_t count, EntryVisitor& visitor) {
    std::size_t at = 0;
    EntryView view;
    std::string what;
    for (uint32_t n = 0; n < count; ++n) {
        if (!decodeEntry(plain.data(), plain.size(), at, view, what)) return;
        visitor.entry(n, view);
    }
}

bool looksLikeRecording(const unsigned char* data, std::size_t size) {
    // The size is tested first, so that memcmp does not read past short or empty input.
    return size >= sizeof kFileMagic && std::memcmp(data, kFileMagic, sizeof kFileMagic) == 0;
}

bool parseRecording(const unsigned char* data, std::size_t size, Recording& out,
                    ReadProblem& problem, const ReadOptions& options) {
    out = Recording();
    const std::unique_ptr<RecordingSource> source = memoryRecordingSource(data, size);
    Collector collector(out);
    ScanSummary summary;
    const bool accepted = scanRecording(*source, collector, summary, problem, options);
    out.header = summary.header;
    out.complete = summary.complete;
    out.dropped = summary.dropped;
    return accepted;
}

bool nextPartPath(const std::string& path, const std::string& name, std::string& next,
                  std::string& error) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
        name == "..") {
        error = path + ": the next part's name \"" + name + "\" is not a file beside it";
        return false;
    }
    next = platform::folderOf(path) + name;
    return true;
}

std::string problemMessage(const std::string& path, const ReadProblem& problem) {
    return path + ": byte " + std::to_string(problem.offset) + ": " + problem.what;
}

bool readRecordingFile(const std::string& path, Recording& out, std::string& message,
                       const ReadOptions& options) {
    message.clear();
    out = Recording();
    const std::unique_ptr<RecordingSource> source = openRecordingSource(path, message);
    if (!source) return false;
    Collector collector(out);
    ScanSummary summary;
    ReadProblem problem;
    const bool accepted = scanRecording(*source, collector, summary, problem, options);
    out.header = summary.header;
    out.complete = summary.complete;
    out.dropped = summary.dropped;
    if (!accepted || !problem.what.empty()) message = problemMessage(path, problem);
    return accepted;
}

}  // namespace recording
