/*
 * Lays out the file header and the entry heads byte by byte at fixed offsets. Numbers go through
 * the put functions, so they are little-endian on any machine; only the vendor's records keep the
 * machine's own order, which machineByteOrder() finds for the header. encodeHeader() builds its
 * own buffer, while encodeEntryHead() writes into the caller's and checks no bounds.
 */
#include "recording/RecordingFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace recording {

uint8_t machineByteOrder() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    // The byte at the lowest address of the value 1 is 1 on a little-endian machine and 0 on a
    // big-endian one.
    std::memcpy(&first, &probe, 1);
    return first == 1 ? 1 : 2;
}

std::vector<unsigned char> encodeHeader(const Header& header) {
    // The last 4 bytes are the CRC: "posix" and a path of 20 bytes give 44 + 5 + 20 + 4 = 73.
    const std::size_t size =
        kHeaderFixedSize + header.platform.size() + header.libraryPath.size() + 4;
    std::vector<unsigned char> bytes(size, 0);
    unsigned char* at = bytes.data();
    std::memcpy(at, kFileMagic, sizeof kFileMagic);
    putU32(at + 8, header.version);
    putU32(at + 12, static_cast<uint32_t>(size));
    at[16] = header.byteOrder;
    at[17] = header.pointerBits;
    putU16(at + 18, header.stationsPerBlock);
    putU32(at + 20, header.stationRecordSize);
    putU64(at + 24, static_cast<uint64_t>(header.startWallMicroseconds));
    putU64(at + 32, header.startMonotonicMicroseconds);
    putU16(at + 40, static_cast<uint16_t>(header.platform.size()));
    putU16(at + 42, static_cast<uint16_t>(header.libraryPath.size()));
    // The texts are counted by their lengths, without NULs.
    std::copy(header.platform.begin(), header.platform.end(), at + kHeaderFixedSize);
    std::copy(header.libraryPath.begin(), header.libraryPath.end(),
              at + kHeaderFixedSize + header.platform.size());
    // Computed last, since it covers every byte before it; a field filled in later would break the
    // check.
    const uLong crc = crc32(0L, at, static_cast<uInt>(size - 4));
    putU32(at + size - 4, static_cast<uint32_t>(crc));
    return bytes;
}

std::size_t encodeEntryHead(unsigned char* out, uint8_t kind, RecordState state,
                            uint32_t recordSize, uint64_t monotonicMicroseconds,
                            int64_t wallMicroseconds, int32_t result, const int32_t* arguments,
                            uint32_t argumentCount) {
    out[0] = kind;
    out[1] = static_cast<unsigned char>(argumentCount);
    out[2] = static_cast<unsigned char>(state);
    out[3] = 0;
    putU32(out + 4, recordSize);
    putU64(out + 8, monotonicMicroseconds);
    putU64(out + 16, static_cast<uint64_t>(wallMicroseconds));
    putU32(out + 24, static_cast<uint32_t>(result));
    for (uint32_t i = 0; i < argumentCount; ++i) {
        putU32(out + kEntryHeadSize + 4 * i, static_cast<uint32_t>(arguments[i]));
    }
    // The record would start at this offset: with 2 arguments, 28 + 8 = 36.
    return kEntryHeadSize + 4 * argumentCount;
}

}  // namespace recording
