#include "recording/FrameEncoder.h"

#include <zlib.h>

#include <cstring>

#include "recording/RecordingFormat.h"

namespace recording {

bool encodeFrame(const unsigned char* entries, std::size_t size, uint32_t count,
                 std::vector<unsigned char>& out) {
    const std::size_t start = out.size();
    uLongf compressedSize = compressBound(static_cast<uLong>(size));
    out.resize(start + kFrameHeadSize + compressedSize);
    unsigned char* head = out.data() + start;
    // Level 1, zlib's fastest: the writer shares the host's machine, and on an hour of eight
    // moving wands it gives files only 4 % larger than the default level 6 for much less
    // processor time (docs/recording.md).
    if (compress2(head + kFrameHeadSize, &compressedSize, entries, static_cast<uLong>(size), 1) !=
        Z_OK) {
        out.resize(start);
        return false;
    }
    std::memcpy(head, kFrameMagic, sizeof kFrameMagic);
    putU32(head + 4, static_cast<uint32_t>(compressedSize));
    putU32(head + 8, static_cast<uint32_t>(size));
    putU32(head + 12, count);
    putU32(head + 16, static_cast<uint32_t>(
                          crc32(0L, head + kFrameHeadSize, static_cast<uInt>(compressedSize))));
    out.resize(start + kFrameHeadSize + compressedSize);
    return true;
}

}  // namespace recording
