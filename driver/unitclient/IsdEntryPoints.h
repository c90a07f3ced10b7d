// The vendor's twenty entry points as one list, in their order. The declarations, pointer
// types, names and argument sizes (IsdApi.h), the loader's slots (VendorLibrary.h), the
// plug-in's forwarders, the simulator's exports and methods and the tests' table of the
// simulator's entry points are all made from it, so that no copy can drift. The one
// exception is the recorder's exports (recorder/RecorderExports.cpp), written by hand and
// held to this list by its static_assert of one call kind per entry point: each records
// what its call read or wrote (records whose size the call decides, a text, the bits of a
// float, counts it wrote back), which a row here does not describe.
//
// Each row is X(Name, method, forward, (parameters), (arguments)):
//   Name        the entry point without its "ISD_" prefix;
//   method      the same name with a lower-case first letter, for members and fields;
//   forward     how the plug-in forwards it: Open (loads the vendor library first), Close
//               (releases it after the last close) or Call (only the call);
//   parameters  the parameter list with names; arguments  the names alone, in parentheses.
//
// What each does (every result a 32-bit word, "true" any non-zero value):
//   OpenTracker            opens the unit on commPort (0: the first found); handle > 0, or 0
//   OpenAllTrackers        opens every unit found, writes up to isd::kMaxUnits handles (0 in
//                          unused places); the number opened
//   CloseTracker           closes the unit; true on success
//   NumOpenTrackers        sets *count to the number of open units; true
//   GetCommInfo            fills an isd::kCommInfoSize record with the communication settings
//   GetTrackerConfig       fills a tracker configuration record (isd::kTrackerConfigSize)
//   SetTrackerConfig       writes a tracker configuration record to the unit
//   GetStationConfig       fills the 96-byte configuration record of station 1 to 8
//   SetStationConfig       writes the 96-byte configuration record of station 1 to 8
//   GetData                fills the isd::kDataBlockSize block with every station's record
//   GetCameraData          fills an isd::kCameraDataSize block with the camera data
//   SendScript             sends a NUL-terminated command text; true when it was sent
//   ResetHeading           takes the station's current heading as heading zero
//   Boresight              sets (set non-zero) or clears the station's boresight
//   BoresightReferenced    boresights the station to the reference angles in degrees
//   GetTime                sets *seconds to the unit's time since it was opened
//   ConfigureFromFile      reads the unit's configuration from a file (null: the default)
//   AuxOutput              sends length bytes to the station's auxiliary output
//   UdpBroadcastData       broadcasts a data block over UDP on the given port
//   GetSystemHardwareInfo  fills the isd::kHardwareInfoSize hardware information record
#pragma once

// clang-format off
#define ISD_ENTRY_POINTS(X)                                                                     \
    X(OpenTracker, openTracker, Open,                                                           \
      (void* parentWindow, int32_t commPort, int32_t infoScreen, int32_t verbose),              \
      (parentWindow, commPort, infoScreen, verbose))                                            \
    X(OpenAllTrackers, openAllTrackers, Open,                                                   \
      (void* parentWindow, int32_t* handles, int32_t infoScreen, int32_t verbose),              \
      (parentWindow, handles, infoScreen, verbose))                                             \
    X(CloseTracker, closeTracker, Close, (int32_t handle), (handle))                            \
    X(NumOpenTrackers, numOpenTrackers, Call, (int32_t* count), (count))                        \
    X(GetCommInfo, getCommInfo, Call, (int32_t handle, void* record), (handle, record))         \
    X(GetTrackerConfig, getTrackerConfig, Call,                                                 \
      (int32_t handle, void* record, int32_t verbose), (handle, record, verbose))               \
    X(SetTrackerConfig, setTrackerConfig, Call,                                                 \
      (int32_t handle, const void* record, int32_t verbose), (handle, record, verbose))         \
    X(GetStationConfig, getStationConfig, Call,                                                 \
      (int32_t handle, void* record, int32_t station, int32_t verbose),                         \
      (handle, record, station, verbose))                                                       \
    X(SetStationConfig, setStationConfig, Call,                                                 \
      (int32_t handle, const void* record, int32_t station, int32_t verbose),                   \
      (handle, record, station, verbose))                                                       \
    X(GetData, getData, Call, (int32_t handle, void* block), (handle, block))                   \
    X(GetCameraData, getCameraData, Call, (int32_t handle, void* block), (handle, block))       \
    X(SendScript, sendScript, Call, (int32_t handle, const char* text), (handle, text))         \
    X(ResetHeading, resetHeading, Call, (int32_t handle, int32_t station), (handle, station))   \
    X(Boresight, boresight, Call, (int32_t handle, int32_t station, int32_t set),               \
      (handle, station, set))                                                                   \
    X(BoresightReferenced, boresightReferenced, Call,                                           \
      (int32_t handle, int32_t station, float azimuth, float elevation, float roll),            \
      (handle, station, azimuth, elevation, roll))                                              \
    X(GetTime, getTime, Call, (int32_t handle, float* seconds), (handle, seconds))              \
    X(ConfigureFromFile, configureFromFile, Call, (int32_t handle, const char* path),           \
      (handle, path))                                                                           \
    X(AuxOutput, auxOutput, Call,                                                               \
      (int32_t handle, int32_t station, const uint8_t* bytes, int32_t length),                  \
      (handle, station, bytes, length))                                                         \
    X(UdpBroadcastData, udpBroadcastData, Call,                                                 \
      (int32_t handle, int32_t udpPort, const void* block), (handle, udpPort, block))           \
    X(GetSystemHardwareInfo, getSystemHardwareInfo, Call, (int32_t handle, void* record),       \
      (handle, record))
// clang-format on

// The arguments of a row without their parentheses, to pass them on after others.
#define ISD_UNPARENTHESISED(...) __VA_ARGS__
