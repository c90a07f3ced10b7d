/*
 * Turns a recording's bytes into entries in one forward pass: the header, then each compressed
 * frame, then the entries in that frame's decompressed bytes. The header has to be accepted first,
 * because its size gives the offset of the first frame. The parser writes straight into the
 * caller's Recording and ReadProblem, so whatever was read before a refusal stays there for
 * salvage. The end entry sets out.complete, which tells a whole file from a cut one and makes
 * anything after it a refusal.
 */
#include "recording/RecordingReader.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "driver/unitclient/IsdApi.h"

namespace recording {

namespace {

// Accepts the values below kCallKinds and the two marker kinds, which entries() consumes itself
// instead of storing.
bool validKind(uint8_t kind) {
    return kind < kCallKinds || kind == static_cast<uint8_t>(EntryKind::dropped) ||
           kind == static_cast<uint8_t>(EntryKind::end);
}

// Keeps a pointer to the bytes and references to both results, so all three must outlive it.
class Parser {
public:
    Parser(const unsigned char* data, std::size_t size, Recording& out, ReadProblem& problem)
        : data(data), size(size), out(out), problem(problem) {}

    // Refuses at offset; false, so that callers can return fail(...).
    bool fail(uint64_t offset, std::string what) {
        problem.offset = offset;
        problem.what = std::move(what);
        return false;
    }

    // Sets end to the offset of the first frame, and only on success.
    bool header(std::size_t& end);
    bool frames(std::size_t start);

private:
    // frameOffset serves the problem reports only: a position in decompressed bytes has no
    // counterpart in the file, so entry problems are reported at their frame's head.
    bool entries(const unsigned char* bytes, std::size_t length, uint32_t count,
                 std::size_t frameOffset);

    const unsigned char* data;
    std::size_t size;
    Recording& out;
    ReadProblem& problem;
};

bool Parser::header(std::size_t& end) {
    if (!looksLikeRecording(data, size)) {
        return fail(0, "not a recording (it does not begin with the recording's magic bytes)");
    }
    // Sixteen bytes reach to the end of the version at 8 and the header size at 12, the two fields
    // needed before the header's real length is known.
    if (size < 16) return fail(size, "the header is cut short");
    Header& h = out.header;
    h.version = getU32(data + 8);
    // Judged before the size and the CRC, so that a file of another version is reported as such
    // even if its header is laid out differently.
    if (h.version != kFormatVersion) {
        return fail(8, "format version " + std::to_string(h.version) +
                           ", but this build reads version " + std::to_string(kFormatVersion));
    }
    const uint32_t headerSize = getU32(data + 12);
    // The 4 is the CRC that closes the header, and 2 * 65535 the longest the two texts can be, as
    // each length is a 16-bit field. The lower bound also keeps headerSize - 4 from wrapping.
    if (headerSize < kHeaderFixedSize + 4 || headerSize > kHeaderFixedSize + 4 + 2 * 65535u) {
        return fail(12, "the header size " + std::to_string(headerSize) + " is impossible");
    }
    // Must come before the CRC, which reads headerSize bytes of the data.
    if (headerSize > size) return fail(size, "the header is cut short");
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, data, headerSize - 4));
    if (crc != getU32(data + headerSize - 4)) {
        return fail(headerSize - 4, "the header is corrupt (its CRC does not match)");
    }
    h.byteOrder = data[16];
    h.pointerBits = data[17];
    h.stationsPerBlock = getU16(data + 18);
    h.stationRecordSize = getU32(data + 20);
    h.startWallMicroseconds = static_cast<int64_t>(getU64(data + 24));
    h.startMonotonicMicroseconds = getU64(data + 32);
    const uint16_t platformLength = getU16(data + 40);
    const uint16_t pathLength = getU16(data + 42);
    // Makes both texts end exactly where the CRC begins, so that the assigns below stay inside the
    // header. Lengths of 5 and 20, for example, need a headerSize of kHeaderFixedSize + 29.
    if (kHeaderFixedSize + platformLength + pathLength + 4u != headerSize) {
        return fail(40, "the header's text lengths do not match its size");
    }
    if (h.byteOrder != 1 && h.byteOrder != 2) {
        return fail(16, "the byte order " + std::to_string(h.byteOrder) + " is unknown");
    }
    // Station records are kept as raw bytes and are not swapped here, so those of the other byte
    // order would be misread.
    if (h.byteOrder != machineByteOrder()) {
        return fail(16, "recorded on a machine of the other byte order");
    }
    if (h.stationsPerBlock != isd::kMaxStations || h.stationRecordSize != isd::kStationDataSize) {
        return fail(18, "the recording is for " + std::to_string(h.stationsPerBlock) +
                            " stations of " + std::to_string(h.stationRecordSize) +
                            " bytes a data block, but this build reads " +
                            std::to_string(isd::kMaxStations) + " of " +
                            std::to_string(isd::kStationDataSize));
    }
    // The texts stand back to back without terminators; only their lengths separate them.
    const char* texts = reinterpret_cast<const char*>(data + kHeaderFixedSize);
    h.platform.assign(texts, platformLength);
    h.libraryPath.assign(texts + platformLength, pathLength);
    end = headerSize;
    return true;
}

// Each frame is checked from its head outwards, so that a length is bounded before it is used. The
// frame's CRC covers the compressed bytes but not the head; plainSize and count are instead
// confirmed by decompression and by entries().
bool Parser::frames(std::size_t at) {
    std::vector<unsigned char> plain;
    while (at < size) {
        if (out.complete) return fail(at, "there are frames after the recording's end");
        const std::size_t remaining = size - at;
        if (remaining < kFrameHeadSize) {
            return fail(at, "the frame head is cut short (" + std::to_string(remaining) + " of " +
                                std::to_string(kFrameHeadSize) + " bytes)");
        }
        const unsigned char* head = data + at;
        if (std::memcmp(head, kFrameMagic, sizeof kFrameMagic) != 0) {
            return fail(at, "no frame begins here (the file is corrupt)");
        }
        const uint32_t compressedSize = getU32(head + 4);
        const uint32_t plainSize = getU32(head + 8);
        const uint32_t count = getU32(head + 12);
        // plainSize decides an allocation below, so it is bounded first.
        if (plainSize > kMaxFrameEntryBytes) {
            return fail(at + 8, "the frame's size " + std::to_string(plainSize) + " is impossible");
        }
        // Written as a subtraction, which cannot wrap after the test of remaining above, so no sum
        // with a size from the file can overflow.
        if (compressedSize > remaining - kFrameHeadSize) {
            return fail(at, "the frame is cut short (" +
                                std::to_string(remaining - kFrameHeadSize) + " of " +
                                std::to_string(compressedSize) + " bytes)");
        }
        const unsigned char* compressed = head + kFrameHeadSize;
        if (static_cast<uint32_t>(crc32(0L, compressed, compressedSize)) != getU32(head + 16)) {
            return fail(at, "the frame is corrupt (its CRC does not match)");
        }
        plain.resize(plainSize);
        uLongf plainLength = plainSize;
        // uncompress takes plainLength as the room available and sets it to the length produced. A
        // longer stream fails for lack of room, a shorter one at the comparison.
        if (uncompress(plain.data(), &plainLength, compressed, compressedSize) != Z_OK ||
            plainLength != plainSize) {
            return fail(at, "the frame is corrupt (it does not decompress to its size)");
        }
        if (!entries(plain.data(), plainSize, count, at)) return false;
        at += kFrameHeadSize + compressedSize;
    }
    // A file that stops exactly between two frames, or right after its header, passes every check
    // above; only the missing end entry gives it away.
    if (!out.complete) {
        return fail(size,
                    "the recording ends without its end entry (cut short: the recording "
                    "host may have stopped before its last close)");
    }
    return true;
}

// Entries reach out one by one: a refusal at the third entry of a frame leaves its first two in
// out.
bool Parser::entries(const unsigned char* bytes, std::size_t length, uint32_t count,
                     std::size_t frameOffset) {
    std::size_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
        // Refuses entry n of the frame; the text is only built on a refusal.
        const auto refuse = [&](const std::string& what) {
            return fail(frameOffset, "entry " + std::to_string(n + 1) + " of the frame: " + what);
        };
        if (out.complete) return refuse("it follows the recording's end");
        if (length - at < kEntryHeadSize) return refuse("it is cut short");
        const unsigned char* head = bytes + at;
        Entry entry;
        entry.kind = head[0];
        const uint8_t argumentCount = head[1];
        const uint8_t state = head[2];
        const uint32_t recordSize = getU32(head + 4);
        if (!validKind(entry.kind)) {
            return refuse("unknown kind " + std::to_string(entry.kind));
        }
        // Bounds every field before it is used: state before its cast to RecordState, recordSize
        // before it enters the sum below. An entry whose state is not bytes must have no record.
        if (argumentCount > kMaxArguments || state > 2 || head[3] != 0 ||
            recordSize > kMaxRecordSize ||
            (state != static_cast<uint8_t>(RecordState::bytes) && recordSize != 0)) {
            return refuse("its head is corrupt");
        }
        // With 2 arguments and a 100-byte record this is kEntryHeadSize + 8 + 100.
        const std::size_t entrySize = kEntryHeadSize + 4u * argumentCount + recordSize;
        if (length - at < entrySize) return refuse("it is cut short");
        entry.recordState = static_cast<RecordState>(state);
        entry.monotonicMicroseconds = getU64(head + 8);
        entry.wallMicroseconds = static_cast<int64_t>(getU64(head + 16));
        entry.result = static_cast<int32_t>(getU32(head + 24));
        entry.arguments.resize(argumentCount);
        for (uint8_t i = 0; i < argumentCount; ++i) {
            entry.arguments[i] = static_cast<int32_t>(getU32(head + kEntryHeadSize + 4u * i));
        }
        const unsigned char* record = head + kEntryHeadSize + 4u * argumentCount;
        entry.record.assign(record, record + recordSize);
        // ReplayUnit::getData copies kDataBlockSize bytes from such a record without looking at
        // its size, so it depends on this refusal.
        if (entry.kind == kGetData && entry.recordState == RecordState::bytes &&
            recordSize != isd::kDataBlockSize) {
            return refuse("a data block of " + std::to_string(recordSize) +
                          " bytes, but this build reads blocks of " +
                          std::to_string(isd::kDataBlockSize) + " (" +
                          std::to_string(isd::kMaxStations) + " stations)");
        }
        at += entrySize;
        if (entry.kind == static_cast<uint8_t>(EntryKind::dropped) ||
            entry.kind == static_cast<uint8_t>(EntryKind::end)) {
            if (argumentCount != 2) return refuse("its head is corrupt");
            // The count is split into two arguments, low half first; 5 and 1 give 4294967301. The
            // casts to uint32_t keep a negative low half from filling the high half with ones. A
            // later marker replaces the count, it does not add to it.
            out.dropped = uint64_t{static_cast<uint32_t>(entry.arguments[0])} |
                          uint64_t{static_cast<uint32_t>(entry.arguments[1])} << 32;
            if (entry.kind == static_cast<uint8_t>(EntryKind::end)) out.complete = true;
            continue;
        }
        out.entries.push_back(std::move(entry));
    }
    // Together with the cut-short tests this makes count and the frame's size agree exactly.
    if (at != length) return fail(frameOffset, "the frame holds bytes after its last entry");
    return true;
}

}  // namespace

bool looksLikeRecording(const unsigned char* data, std::size_t size) {
    // The size is tested first, so that memcmp does not read past short or empty input.
    return size >= sizeof kFileMagic && std::memcmp(data, kFileMagic, sizeof kFileMagic) == 0;
}

bool parseRecording(const unsigned char* data, std::size_t size, Recording& out,
                    ReadProblem& problem, const ReadOptions& options) {
    // Both results are reset, so that a reused object carries nothing over from an earlier file.
    out = Recording();
    problem = ReadProblem();
    Parser parser(data, size, out, problem);
    std::size_t framesStart = 0;
    if (!parser.header(framesStart)) return false;
    // After a salvage the result is true but problem stays filled, so an empty problem.what is the
    // sign of a whole file.
    if (parser.frames(framesStart)) return true;
    // Only the frames' part can be salvaged: a header that is refused leaves nothing.
    return options.salvage;
}

std::string problemMessage(const std::string& path, const ReadProblem& problem) {
    return path + ": byte " + std::to_string(problem.offset) + ": " + problem.what;
}

bool readRecordingFile(const std::string& path, Recording& out, std::string& message,
                       const ReadOptions& options) {
    message.clear();
    // Binary mode keeps line-end translation from altering the bytes and shifting the offsets.
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file) {
        message = path + ": cannot read the file";
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    ReadProblem problem;
    const bool accepted = parseRecording(bytes.data(), bytes.size(), out, problem, options);
    if (!accepted || !problem.what.empty()) message = problemMessage(path, problem);
    return accepted;
}

}  // namespace recording
