// The recording file: what the recorder writes at the vendor boundary and the simulator
// replays. The layout is documented for users in docs/recording.md; this header is its one
// definition in code.
//
//   file    = header, then frames, one after the other
//   header  = fixed part (kHeaderFixedSize bytes), platform text, library path, CRC-32
//   frame   = frame head (kFrameHeadSize bytes), then zlib data of whole entries
//   entry   = entry head (kEntryHeadSize bytes), its arguments, its record bytes
//
// Every number is little-endian on disk whatever the machine; records (the vendor's byte
// arrays) are stored as the library handed them over. A frame holds whole entries only, so
// a file cut anywhere (a crash of the host) reads back up to its last complete frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/unitclient/IsdEntryPoints.h"

namespace recording {

constexpr char kFileMagic[8] = {'I', 'S', 'D', 'R', 'E', 'C', '\r', '\n'};
constexpr uint32_t kFormatVersion = 1;
constexpr char kFrameMagic[4] = {'F', 'R', 'M', '1'};

// Header: magic (8), version (4), header size (4), byte order of the records (1: little
// endian, 2: big endian), pointer bits (1), stations per data block (2), bytes of one
// station record (4), start wall clock in microseconds since 1970 UTC (8), start monotonic
// clock in microseconds (8), length of the platform text (2), length of the library path
// (2); then the two texts and a CRC-32 of every header byte before it.
constexpr std::size_t kHeaderFixedSize = 44;
// Frame head: magic (4), compressed size (4), size of the entries (4), entry count (4),
// CRC-32 of the compressed bytes (4).
constexpr std::size_t kFrameHeadSize = 20;
// Entry head: kind (1), argument count (1), record state (1), reserved 0 (1), record size
// (4), monotonic microseconds (8), wall-clock microseconds since 1970 UTC (8), result (4).
constexpr std::size_t kEntryHeadSize = 28;

constexpr uint32_t kMaxArguments = 8;
constexpr uint32_t kMaxRecordSize = 65536;          // a script or an auxiliary output, at most
constexpr uint32_t kMaxFrameEntryBytes = 1u << 24;  // 16 MiB of entries in one frame

// The kind of an entry that records a vendor call: the index of its entry point in the
// vendor's list (driver/unitclient/IsdEntryPoints.h), kOpenTracker to kGetSystemHardwareInfo.
enum Call : uint8_t {
#define RECORDING_CALL_KIND(Name, method, forward, parameters, arguments) k##Name,
    ISD_ENTRY_POINTS(RECORDING_CALL_KIND)
#undef RECORDING_CALL_KIND
        kCallKinds
};

// The kinds of the recorder's own notes.
enum class EntryKind : uint8_t {
    dropped = 64,   // arguments: total dropped so far (low word, high word)
    end = 65,       // the last entry of a complete recording; arguments as dropped
    nextPart = 66,  // the recording goes on in another file: arguments its part number (low
                    // word, high word), record its file name, in the same folder
};

// Whether the call's record pointer was given and what the entry holds of it.
enum class RecordState : uint8_t {
    none = 0,         // the call has no record
    bytes = 1,        // the record's bytes follow
    nullPointer = 2,  // the caller passed a null pointer
};

struct Header {
    uint32_t version = kFormatVersion;
    uint8_t byteOrder = 1;  // 1 little endian, 2 big endian
    uint8_t pointerBits = 0;
    uint16_t stationsPerBlock = 0;
    uint32_t stationRecordSize = 0;
    int64_t startWallMicroseconds = 0;
    uint64_t startMonotonicMicroseconds = 0;
    std::string platform;     // the recording's system: "posix" or "win32"
    std::string libraryPath;  // the vendor library that was recorded
};

struct Entry {
    uint8_t kind = 0;
    RecordState recordState = RecordState::none;
    uint64_t monotonicMicroseconds = 0;
    int64_t wallMicroseconds = 0;
    int32_t result = 0;
    std::vector<int32_t> arguments;
    std::vector<unsigned char> record;
};

// --- Little-endian fields -------------------------------------------------------------------
inline void putU16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
inline void putU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void putU64(unsigned char* at, uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline uint16_t getU16(const unsigned char* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
inline uint32_t getU32(const unsigned char* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
    return value;
}
inline uint64_t getU64(const unsigned char* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// The header's bytes, CRC included.
std::vector<unsigned char> encodeHeader(const Header& header);

// Writes the entry head and arguments of an entry into out (kEntryHeadSize + 4 per argument
// bytes); the record's bytes follow them in the file. Returns the bytes written.
std::size_t encodeEntryHead(unsigned char* out, uint8_t kind, RecordState state,
                            uint32_t recordSize, uint64_t monotonicMicroseconds,
                            int64_t wallMicroseconds, int32_t result, const int32_t* arguments,
                            uint32_t argumentCount);

// The byte order of this machine, as the header writes it.
uint8_t machineByteOrder();

}  // namespace recording
