// The twenty ISD_ entry points of the plug-in: each forwards to the vendor library's
// entry point of the same name and returns 0 when the library or the entry point is
// missing. The first open loads the library; the close that leaves no tracker open
// releases it.
#include "driver/vendor/IsdApi.h"
#include "driver/vendor/VendorLibrary.h"

using isd::Entry;
using isd::VendorLibrary;

namespace {
// Asks for the instance at each use instead of keeping a reference at namespace scope, so no
// initialiser runs here at load time.
VendorLibrary& vendor() { return VendorLibrary::instance(); }
}  // namespace

extern "C" {

// C linkage keeps C++ name mangling away from the ISD_ names, so renaming one or changing its
// parameters breaks callers without a compile error on their side.
int32_t TRACK_CDECL ISD_OpenTracker(void* parentWindow, int32_t commPort, int32_t infoScreen,
                                    int32_t verbose) {
    // The vendor call is handed over as a callable rather than made here, so that open() can have
    // the library loaded before it runs. The lambda captures the parameters by reference, so it
    // must not be kept beyond this call.
    return vendor().open([&]() {
        return vendor().call<isd::OpenTrackerFn>(Entry::OpenTracker, parentWindow, commPort,
                                                 infoScreen, verbose);
    });
}

int32_t TRACK_CDECL ISD_OpenAllTrackers(void* parentWindow, int32_t* handles, int32_t infoScreen,
                                        int32_t verbose) {
    // Takes the same route as ISD_OpenTracker, since either may be the first open. No length
    // travels with handles, so its size is a matter between the caller and the vendor library.
    return vendor().open([&]() {
        return vendor().call<isd::OpenAllTrackersFn>(Entry::OpenAllTrackers, parentWindow, handles,
                                                     infoScreen, verbose);
    });
}

// Goes through close() rather than a plain call(), because the last close also has to release the
// library.
int32_t TRACK_CDECL ISD_CloseTracker(int32_t handle) { return vendor().close(handle); }

int32_t TRACK_CDECL ISD_NumOpenTrackers(int32_t* count) {
    // Does not go through open(), so asking for the count is not an opening request. When the
    // library is missing the result is 0 and nothing here writes *count, so check the result
    // before reading it.
    return vendor().call<isd::NumOpenTrackersFn>(Entry::NumOpenTrackers, count);
}

int32_t TRACK_CDECL ISD_GetCommInfo(int32_t handle, void* record) {
    return vendor().call<isd::GetCommInfoFn>(Entry::GetCommInfo, handle, record);
}

int32_t TRACK_CDECL ISD_GetTrackerConfig(int32_t handle, void* record, int32_t verbose) {
    // The function type and the Entry value are named separately at each call; both must belong to
    // the same entry point, as the type sets how the arguments are passed.
    return vendor().call<isd::GetTrackerConfigFn>(Entry::GetTrackerConfig, handle, record, verbose);
}

int32_t TRACK_CDECL ISD_SetTrackerConfig(int32_t handle, const void* record, int32_t verbose) {
    return vendor().call<isd::SetTrackerConfigFn>(Entry::SetTrackerConfig, handle, record, verbose);
}

int32_t TRACK_CDECL ISD_GetStationConfig(int32_t handle, void* record, int32_t station,
                                         int32_t verbose) {
    // Here record comes before station, while ISD_ResetHeading and the boresight calls take
    // station straight after handle.
    return vendor().call<isd::GetStationConfigFn>(Entry::GetStationConfig, handle, record, station,
                                                  verbose);
}

int32_t TRACK_CDECL ISD_SetStationConfig(int32_t handle, const void* record, int32_t station,
                                         int32_t verbose) {
    return vendor().call<isd::SetStationConfigFn>(Entry::SetStationConfig, handle, record, station,
                                                  verbose);
}

int32_t TRACK_CDECL ISD_GetData(int32_t handle, void* block) {
    return vendor().call<isd::GetDataFn>(Entry::GetData, handle, block);
}

int32_t TRACK_CDECL ISD_GetCameraData(int32_t handle, void* block) {
    return vendor().call<isd::GetCameraDataFn>(Entry::GetCameraData, handle, block);
}

int32_t TRACK_CDECL ISD_SendScript(int32_t handle, const char* text) {
    return vendor().call<isd::SendScriptFn>(Entry::SendScript, handle, text);
}

int32_t TRACK_CDECL ISD_ResetHeading(int32_t handle, int32_t station) {
    return vendor().call<isd::ResetHeadingFn>(Entry::ResetHeading, handle, station);
}

int32_t TRACK_CDECL ISD_Boresight(int32_t handle, int32_t station, int32_t set) {
    return vendor().call<isd::BoresightFn>(Entry::Boresight, handle, station, set);
}

int32_t TRACK_CDECL ISD_BoresightReferenced(int32_t handle, int32_t station, float azimuth,
                                            float elevation, float roll) {
    // The three angles share one type, so the compiler would not notice a swap; keep the order
    // azimuth, elevation, roll.
    return vendor().call<isd::BoresightReferencedFn>(Entry::BoresightReferenced, handle, station,
                                                     azimuth, elevation, roll);
}

int32_t TRACK_CDECL ISD_GetTime(int32_t handle, float* seconds) {
    return vendor().call<isd::GetTimeFn>(Entry::GetTime, handle, seconds);
}

int32_t TRACK_CDECL ISD_ConfigureFromFile(int32_t handle, const char* path) {
    return vendor().call<isd::ConfigureFromFileFn>(Entry::ConfigureFromFile, handle, path);
}

int32_t TRACK_CDECL ISD_AuxOutput(int32_t handle, int32_t station, const uint8_t* bytes,
                                  int32_t length) {
    // bytes and length are passed on as given, so they must already agree.
    return vendor().call<isd::AuxOutputFn>(Entry::AuxOutput, handle, station, bytes, length);
}

int32_t TRACK_CDECL ISD_UdpBroadcastData(int32_t handle, int32_t udpPort, const void* block) {
    return vendor().call<isd::UdpBroadcastDataFn>(Entry::UdpBroadcastData, handle, udpPort, block);
}

int32_t TRACK_CDECL ISD_GetSystemHardwareInfo(int32_t handle, void* record) {
    return vendor().call<isd::GetSystemHardwareInfoFn>(Entry::GetSystemHardwareInfo, handle,
                                                       record);
}

}  // extern "C"
