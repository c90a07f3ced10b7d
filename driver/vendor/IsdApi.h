// The tracker vendor's client interface: the twenty ISD_ entry points of isense.dll
// (libisense.so elsewhere) and the byte layout of the records the driver and the
// simulator exchange through them.
//
// Every entry point is extern "C", cdecl and exported undecorated (a vendor build of the
// library may be stdcall instead, which the forwarders accept too). Every integer and
// boolean is a 32-bit signed word; "true" is any non-zero result. Records are plain byte
// arrays in the machine's own byte order; use the accessors at the end of this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Export.h"

namespace isd {

// --- Units and stations ----------------------------------------------------------------
constexpr int32_t kMaxStations = 8;  // stations 1 to 8 per unit
constexpr int32_t kMaxUnits = 8;     // handles written by ISD_OpenAllTrackers

// --- Tracker configuration record (ISD_GetTrackerConfig, ISD_SetTrackerConfig) ---------
constexpr std::size_t kTrackerConfigSize = 256;  // callers pass at least this many bytes
constexpr std::size_t kTrackerTypeOffset = 4;    // word: one of the TrackerType values
constexpr std::size_t kTrackerModelOffset = 8;   // word: one of the TrackerModel values

enum TrackerType : int32_t {
    kTypeNone = 0,             // ISD_NONE: no unit or an uninitialised one
    kTypePrecisionSeries = 1,  // ISD_PRECISION_SERIES
    kTypeInterTraxSeries = 2,  // ISD_INTERTRAX_SERIES
};

enum TrackerModel : int32_t {
    kModelIs300 = 1,            // IS-300 Series
    kModelIs600 = 2,            // IS-600 Series (ISD_IS600)
    kModelIs900 = 3,            // IS-900 Series (ISD_900)
    kModelInterTrax30 = 4,      // InterTrax 30
    kModelInterTrax2 = 5,       // InterTrax2
    kModelInterTraxLs = 6,      // InterTraxLS
    kModelInterTraxLc = 7,      // InterTraxLC
    kModelInertiaCube2 = 8,     // InertiaCube2 (ISD_ICUBE2)
    kModelInertiaCube2Pro = 9,  // InertiaCube2 Pro (ISD_ICUBE2_PRO)
    kModelIs1200 = 10,          // IS-1200 Series
};

// --- Hardware information record (ISD_GetSystemHardwareInfo) ---------------------------
constexpr std::size_t kHardwareInfoSize = 852;
constexpr std::size_t kHardwareValidOffset = 0;           // byte: non-zero when the record is valid
constexpr std::size_t kHardwareStationCountOffset = 208;  // word: stations the unit reports

// --- Station configuration record (ISD_GetStationConfig, ISD_SetStationConfig) ---------
constexpr std::size_t kStationConfigSize = 96;
constexpr std::size_t kStationActiveOffset = 4;  // word: non-zero when the station is active
// Two of the vendor's station settings, which the driver switches on and off.
constexpr std::size_t kStationSwitchedOnOffset = 28;  // word: the driver writes 1
constexpr std::size_t kStationControllerOffset =
    36;  // word: the driver writes 1 for a wand station
constexpr std::size_t kStationSwitchedOffOffset = 40;  // word: the driver writes 0

// --- Data block (ISD_GetData): eight station records back to back -----------------------
constexpr std::size_t kStationDataSize = 136;                            // one station's record
constexpr std::size_t kDataBlockSize = kStationDataSize * kMaxStations;  // 1088 bytes
constexpr std::size_t kNewDataOffset = 1;    // byte: 1 when the record holds a new sample
constexpr std::size_t kAnglesOffset = 4;     // 3 floats, degrees: azimuth, elevation, roll
constexpr std::size_t kPositionOffset = 20;  // 3 floats, metres: x, y, z
constexpr std::size_t kButtonsOffset = 36;   // 8 words, non-zero = pressed
constexpr int32_t kButtonCount = 8;
constexpr std::size_t kAnalogOffset = 68;  // 2 signed 16-bit values, 0 to 255 expected
constexpr int32_t kAnalogCount = 2;

// Byte offset of station s (1 to 8) in the data block.
constexpr std::size_t stationDataOffset(int32_t station) {
    return kStationDataSize * static_cast<std::size_t>(station - 1);
}

// --- Other records of the entry points the driver does not call --------------------------
constexpr std::size_t kCommInfoSize = 64;  // ISD_GetCommInfo: word 0 port, word 4 baud rate
constexpr std::size_t kCameraDataSize = 64 * kMaxStations;  // ISD_GetCameraData: 64 bytes a station

// --- Record accessors (unaligned, machine byte order) -----------------------------------
inline int32_t readWord(const void* record, std::size_t offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
inline void writeWord(void* record, std::size_t offset, int32_t value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
inline float readFloat(const void* record, std::size_t offset) {
    float value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
inline void writeFloat(void* record, std::size_t offset, float value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
inline int16_t readInt16(const void* record, std::size_t offset) {
    int16_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
inline void writeInt16(void* record, std::size_t offset, int16_t value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace isd

// --- The twenty entry points ----------------------------------------------------------------
// The driver calls the first group; the plug-in forwards all of them.
//
// Declared exported and cdecl. The simulator is also built, for the tests, the two other
// ways a vendor may build its library on 32-bit Windows: TRACK_ISD_CALL as TRACK_STDCALL,
// with TRACK_ISD_EXPORT as it is (decorated names) or empty with a module definition file
// exporting the plain names (tests/sim/CMakeLists.txt).
#ifndef TRACK_ISD_EXPORT
#define TRACK_ISD_EXPORT TRACK_EXPORT
#endif
#ifndef TRACK_ISD_CALL
#define TRACK_ISD_CALL TRACK_CDECL
#endif

extern "C" {

// Opens the unit on commPort (0: the first unit found). Handle > 0 on success, 0 on failure.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_OpenTracker(void* parentWindow, int32_t commPort,
                                                        int32_t infoScreen, int32_t verbose);
// Opens every unit found; writes up to isd::kMaxUnits handles (0 in unused places) into
// handles. Returns the number of units opened (0 when none).
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_OpenAllTrackers(void* parentWindow, int32_t* handles,
                                                            int32_t infoScreen, int32_t verbose);
// Closes the unit; true on success.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_CloseTracker(int32_t handle);
// Sets *count to the number of open units and returns true.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_NumOpenTrackers(int32_t* count);
// Fills an isd::kCommInfoSize record with the unit's communication settings.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetCommInfo(int32_t handle, void* record);
// Fills a tracker configuration record (at least isd::kTrackerConfigSize bytes).
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetTrackerConfig(int32_t handle, void* record,
                                                             int32_t verbose);
// Writes a tracker configuration record to the unit.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_SetTrackerConfig(int32_t handle, const void* record,
                                                             int32_t verbose);
// Fills a 96-byte station configuration record of station 1 to 8.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetStationConfig(int32_t handle, void* record,
                                                             int32_t station, int32_t verbose);
// Writes a 96-byte station configuration record of station 1 to 8.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_SetStationConfig(int32_t handle, const void* record,
                                                             int32_t station, int32_t verbose);
// Fills the isd::kDataBlockSize data block with the latest record of every station.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetData(int32_t handle, void* block);
// Fills an isd::kCameraDataSize block with the stations' camera data.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetCameraData(int32_t handle, void* block);
// Sends a NUL-terminated command text to the unit; true when it was sent.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_SendScript(int32_t handle, const char* text);
// Sets the station's current heading as heading zero.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_ResetHeading(int32_t handle, int32_t station);
// Sets (set non-zero) or clears the station's boresight at its current orientation.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_Boresight(int32_t handle, int32_t station, int32_t set);
// Boresights the station to the given reference angles in degrees.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_BoresightReferenced(int32_t handle, int32_t station,
                                                                float azimuth, float elevation,
                                                                float roll);
// Sets *seconds to the unit's time since it was opened.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetTime(int32_t handle, float* seconds);
// Reads the unit's configuration from a file (null: the library's default file).
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_ConfigureFromFile(int32_t handle, const char* path);
// Sends length bytes to the station's auxiliary output.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_AuxOutput(int32_t handle, int32_t station,
                                                      const uint8_t* bytes, int32_t length);
// Broadcasts a data block over UDP on the given port.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_UdpBroadcastData(int32_t handle, int32_t udpPort,
                                                             const void* block);
// Fills the isd::kHardwareInfoSize hardware information record.
TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_GetSystemHardwareInfo(int32_t handle, void* record);

}  // extern "C"

// Pointer types of the entry points, for callers that look them up at run time. They are
// cdecl; platform::callLibraryFunction calls a stdcall function through them soundly too.
namespace isd {
using OpenTrackerFn = int32_t(TRACK_CDECL*)(void*, int32_t, int32_t, int32_t);
using OpenAllTrackersFn = int32_t(TRACK_CDECL*)(void*, int32_t*, int32_t, int32_t);
using CloseTrackerFn = int32_t(TRACK_CDECL*)(int32_t);
using NumOpenTrackersFn = int32_t(TRACK_CDECL*)(int32_t*);
using GetCommInfoFn = int32_t(TRACK_CDECL*)(int32_t, void*);
using GetTrackerConfigFn = int32_t(TRACK_CDECL*)(int32_t, void*, int32_t);
using SetTrackerConfigFn = int32_t(TRACK_CDECL*)(int32_t, const void*, int32_t);
using GetStationConfigFn = int32_t(TRACK_CDECL*)(int32_t, void*, int32_t, int32_t);
using SetStationConfigFn = int32_t(TRACK_CDECL*)(int32_t, const void*, int32_t, int32_t);
using GetDataFn = int32_t(TRACK_CDECL*)(int32_t, void*);
using GetCameraDataFn = int32_t(TRACK_CDECL*)(int32_t, void*);
using SendScriptFn = int32_t(TRACK_CDECL*)(int32_t, const char*);
using ResetHeadingFn = int32_t(TRACK_CDECL*)(int32_t, int32_t);
using BoresightFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, int32_t);
using BoresightReferencedFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, float, float, float);
using GetTimeFn = int32_t(TRACK_CDECL*)(int32_t, float*);
using ConfigureFromFileFn = int32_t(TRACK_CDECL*)(int32_t, const char*);
using AuxOutputFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, const uint8_t*, int32_t);
using UdpBroadcastDataFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, const void*);
using GetSystemHardwareInfoFn = int32_t(TRACK_CDECL*)(int32_t, void*);

// The twenty exported names, in the order of the declarations above.
constexpr int32_t kEntryPointCount = 20;
constexpr const char* kEntryPointNames[kEntryPointCount] = {
    "ISD_OpenTracker",         "ISD_OpenAllTrackers",
    "ISD_CloseTracker",        "ISD_NumOpenTrackers",
    "ISD_GetCommInfo",         "ISD_GetTrackerConfig",
    "ISD_SetTrackerConfig",    "ISD_GetStationConfig",
    "ISD_SetStationConfig",    "ISD_GetData",
    "ISD_GetCameraData",       "ISD_SendScript",
    "ISD_ResetHeading",        "ISD_Boresight",
    "ISD_BoresightReferenced", "ISD_GetTime",
    "ISD_ConfigureFromFile",   "ISD_AuxOutput",
    "ISD_UdpBroadcastData",    "ISD_GetSystemHardwareInfo"};

// Bytes of an entry point's arguments on 32-bit x86, where every argument is one 32-bit
// word: the N of the names a stdcall export carries, _NAME@N and NAME@N.
template <typename Fn>
struct ArgumentBytes;
template <typename... Params>
struct ArgumentBytes<int32_t(TRACK_CDECL*)(Params...)> {
    static constexpr int32_t value = 4 * static_cast<int32_t>(sizeof...(Params));
};

// The argument bytes of the twenty entry points, in the order of kEntryPointNames.
constexpr int32_t kEntryPointArgumentBytes[kEntryPointCount] = {
    ArgumentBytes<OpenTrackerFn>::value,         ArgumentBytes<OpenAllTrackersFn>::value,
    ArgumentBytes<CloseTrackerFn>::value,        ArgumentBytes<NumOpenTrackersFn>::value,
    ArgumentBytes<GetCommInfoFn>::value,         ArgumentBytes<GetTrackerConfigFn>::value,
    ArgumentBytes<SetTrackerConfigFn>::value,    ArgumentBytes<GetStationConfigFn>::value,
    ArgumentBytes<SetStationConfigFn>::value,    ArgumentBytes<GetDataFn>::value,
    ArgumentBytes<GetCameraDataFn>::value,       ArgumentBytes<SendScriptFn>::value,
    ArgumentBytes<ResetHeadingFn>::value,        ArgumentBytes<BoresightFn>::value,
    ArgumentBytes<BoresightReferencedFn>::value, ArgumentBytes<GetTimeFn>::value,
    ArgumentBytes<ConfigureFromFileFn>::value,   ArgumentBytes<AuxOutputFn>::value,
    ArgumentBytes<UdpBroadcastDataFn>::value,    ArgumentBytes<GetSystemHardwareInfoFn>::value};
}  // namespace isd
