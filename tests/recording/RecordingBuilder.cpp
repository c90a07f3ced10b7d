/*
 * Encodes each frame as it is added and joins header and frames only on request, so that a test
 * can damage a chosen byte of an otherwise valid recording. frame() lays its entries out as plain
 * bytes, has recording::encodeFrame turn them into the stored form and keeps the result. bytes()
 * and frameOffset() both encode the header anew, so changes made through header() after frame()
 * still count. The clock runs on from call to call, which makes the order of the frame() calls the
 * order of time in the file.
 */
#include "tests/recording/RecordingBuilder.h"

#include <algorithm>

#include "driver/unitclient/IsdApi.h"
#include "recording/FrameEncoder.h"

namespace rectest {

RecordingBuilder::RecordingBuilder() {
    fileHeader.byteOrder = recording::machineByteOrder();
    fileHeader.pointerBits = 32;
    fileHeader.stationsPerBlock = isd::kMaxStations;
    fileHeader.stationRecordSize = isd::kStationDataSize;
    fileHeader.startWallMicroseconds = 1766070000000000;
    fileHeader.startMonotonicMicroseconds = 5000000;
    fileHeader.platform = "test";
    fileHeader.libraryPath = "/opt/vendor/libisense.so";
}

RecordingBuilder& RecordingBuilder::frame(const std::vector<EntrySpec>& entries, bool end,
                                          uint64_t dropped) {
    std::vector<unsigned char> plain;
    // Includes the end entry, since add() raises it for whatever it writes.
    uint32_t count = 0;
    // A frame's entries are 1 ms apart and the clock runs on from the frame before.
    uint64_t time = std::max<uint64_t>(clock, 5000000 + 10000 * frames.size());
    auto add = [&](uint8_t kind, int32_t result, const std::vector<int32_t>& arguments,
                   const std::vector<unsigned char>& record, recording::RecordState state) {
        unsigned char head[recording::kEntryHeadSize + 4 * recording::kMaxArguments];
        const std::size_t size =
            recording::encodeEntryHead(head, kind, state, static_cast<uint32_t>(record.size()),
                                       time, 1766070000000000 + static_cast<int64_t>(time), result,
                                       arguments.data(), static_cast<uint32_t>(arguments.size()));
        plain.insert(plain.end(), head, head + size);
        plain.insert(plain.end(), record.begin(), record.end());
        ++count;
        time += 1000;
    };
    for (const EntrySpec& entry : entries) {
        add(entry.kind, entry.result, entry.arguments, entry.record,
            entry.record.empty() ? recording::RecordState::none : recording::RecordState::bytes);
    }
    if (end) {
        // The 64-bit count travels as two 32-bit arguments, low half first: 3 becomes {3, 0}.
        add(static_cast<uint8_t>(recording::EntryKind::end), 0,
            {static_cast<int32_t>(dropped), static_cast<int32_t>(dropped >> 32)}, {},
            recording::RecordState::none);
    }
    // After a first frame of three entries (5000000, 5001000, 5002000) the clock stands at
    // 5003000, and the second frame starts at the larger 5010000.
    clock = time;
    std::vector<unsigned char> encoded;
    recording::encodeFrame(plain.data(), plain.size(), count, encoded);
    frames.push_back(encoded);
    return *this;
}

std::vector<unsigned char> RecordingBuilder::bytes() const {
    std::vector<unsigned char> all = recording::encodeHeader(fileHeader);
    for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

std::size_t RecordingBuilder::frameOffset(std::size_t n) const {
    std::size_t offset = recording::encodeHeader(fileHeader).size();
    // n may equal the number of frames, which gives the length of the whole file; a larger n would
    // read past the vector.
    for (std::size_t i = 0; i < n; ++i) offset += frames[i].size();
    return offset;
}

std::vector<unsigned char> dataBlock(unsigned char seed) {
    std::vector<unsigned char> block(isd::kDataBlockSize);
    // The value wraps at 256: with seed 10, byte 245 is 255 and byte 246 is 0.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(seed + i);
    return block;
}

}  // namespace rectest
