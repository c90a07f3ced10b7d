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
#include <type_traits>

#include "driver/unitclient/IsdEntryPoints.h"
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
// T is the field's own type (int32_t for a word, float, int16_t), so the bytes copied are
// exactly the field's; write it at the call when the value passed is of another type.
template <typename T>
T readField(const void* record, std::size_t offset) {
    static_assert(std::is_arithmetic<T>::value && std::is_trivially_copyable<T>::value,
                  "readField: T must be a trivially copyable arithmetic type");
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
template <typename T>
void writeField(void* record, std::size_t offset, T value) {
    static_assert(std::is_arithmetic<T>::value && std::is_trivially_copyable<T>::value,
                  "writeField: T must be a trivially copyable arithmetic type");
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace isd

// --- The twenty entry points ----------------------------------------------------------------
// Listed, with what each does, in IsdEntryPoints.h; the plug-in forwards all of them.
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

#define ISD_DECLARE(Name, method, forward, parameters, arguments) \
    TRACK_ISD_EXPORT int32_t TRACK_ISD_CALL ISD_##Name parameters;
ISD_ENTRY_POINTS(ISD_DECLARE)
#undef ISD_DECLARE

}  // extern "C"

// Pointer types of the entry points, for callers that look them up at run time. They are
// cdecl; platform::callLibraryFunction calls a stdcall function through them soundly too.
namespace isd {
#define ISD_POINTER_TYPE(Name, method, forward, parameters, arguments) \
    using Name##Fn = int32_t(TRACK_CDECL*) parameters;
ISD_ENTRY_POINTS(ISD_POINTER_TYPE)
#undef ISD_POINTER_TYPE

// The twenty exported names, in the order of the list.
#define ISD_NAME(Name, method, forward, parameters, arguments) "ISD_" #Name,
constexpr const char* kEntryPointNames[] = {ISD_ENTRY_POINTS(ISD_NAME)};
#undef ISD_NAME
constexpr int32_t kEntryPointCount =
    static_cast<int32_t>(sizeof kEntryPointNames / sizeof kEntryPointNames[0]);
static_assert(kEntryPointCount == 20, "the vendor library has twenty entry points");

// Bytes of an entry point's arguments on 32-bit x86, where every argument is one 32-bit
// word: the N of the names a stdcall export carries, _NAME@N and NAME@N.
template <typename Fn>
struct ArgumentBytes;
template <typename... Params>
struct ArgumentBytes<int32_t(TRACK_CDECL*)(Params...)> {
    static constexpr int32_t value = 4 * static_cast<int32_t>(sizeof...(Params));
};

// The argument bytes of the twenty entry points, in the order of kEntryPointNames.
#define ISD_ARGUMENT_BYTES(Name, method, forward, parameters, arguments) \
    ArgumentBytes<Name##Fn>::value,
constexpr int32_t kEntryPointArgumentBytes[kEntryPointCount] = {
    ISD_ENTRY_POINTS(ISD_ARGUMENT_BYTES)};
#undef ISD_ARGUMENT_BYTES
}  // namespace isd
