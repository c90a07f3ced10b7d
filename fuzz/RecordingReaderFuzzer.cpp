// Fuzz target: the recording reader and the simulator's replay of what it accepts. The
// first byte chooses the input's form:
//   even: the rest is a whole file, as read from disk;
//   odd:  the rest is the entries of one frame (two bytes of entry count first), sealed
//         into a file with a valid header and frame, so that the entries' parser is reached
//         past the checksums that random bytes would almost never match.
// Beside the sanitizers' findings it stops when a refusal names no problem or an offset
// beyond the file, or when an accepted recording breaks what the replay relies on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "recording/FrameEncoder.h"
#include "recording/RecordingReader.h"
#include "sim/Replay.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned long value) {
    std::fprintf(stderr, "RecordingReaderFuzzer: %s (%lu)\n", what, value);
    std::abort();
}

std::vector<unsigned char> sealed(const uint8_t* data, size_t size) {
    recording::Header header;
    header.byteOrder = recording::machineByteOrder();
    header.pointerBits = 32;
    header.stationsPerBlock = isd::kMaxStations;
    header.stationRecordSize = isd::kStationDataSize;
    header.platform = "fuzz";
    std::vector<unsigned char> file = recording::encodeHeader(header);
    const uint32_t count = size >= 2 ? static_cast<uint32_t>(data[0] | data[1] << 8) : 0;
    const size_t skip = size >= 2 ? 2 : size;
    recording::encodeFrame(data + skip, size - skip, count, file);
    return file;
}

void replay(const std::vector<unsigned char>& file) {
    std::string error;
    const auto recording = isdsim::ReplayRecording::fromBytes(file, true, error);
    if (!recording) return;
    alignas(4) unsigned char block[isd::kDataBlockSize];
    alignas(4) unsigned char record[isd::kHardwareInfoSize];
    for (size_t unit = 0; unit < recording->units().size() && unit < 4; ++unit) {
        if (recording->units()[unit].openResult <= 0) continue;
        for (bool byTime : {false, true}) {
            isdsim::ReplayUnit replaying(recording, unit, byTime, 0);
            std::string note;
            for (uint8_t kind = 0; kind < recording::kCallKinds; ++kind) {
                replaying.answer(kind, 1, record, sizeof record, note);
            }
            for (int call = 0; call < 6; ++call) {
                replaying.getData(block, static_cast<uint64_t>(call) * 10000, note);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<unsigned char> file = (data[0] & 1) == 0
                                          ? std::vector<unsigned char>(data + 1, data + size)
                                          : sealed(data + 1, size - 1);
    recording::Recording read;
    recording::ReadProblem problem;
    const bool accepted = recording::parseRecording(file.data(), file.size(), read, problem);
    if (!accepted) {
        if (problem.what.empty()) fail("a refusal without a reason", problem.offset);
        if (problem.offset > file.size()) fail("an offset beyond the file", problem.offset);
        // What reads back before the problem must be as good as a whole file's.
        recording::ReadOptions salvage;
        salvage.salvage = true;
        if (!recording::parseRecording(file.data(), file.size(), read, problem, salvage)) return 0;
    } else if (!read.complete) {
        fail("an accepted recording without its end", read.entries.size());
    }
    for (const recording::Entry& entry : read.entries) {
        if (entry.kind >= recording::kCallKinds) fail("a note among the calls", entry.kind);
        if (entry.kind == recording::kGetData &&
            entry.recordState == recording::RecordState::bytes &&
            entry.record.size() != isd::kDataBlockSize) {
            fail("a data block of another size", entry.record.size());
        }
    }
    replay(file);
    return 0;
}
