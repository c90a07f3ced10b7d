// The twenty vendor entry points of the simulator. Nothing may leave them as an exception:
// a failure inside (memory running out) gives the result 0.
#include "driver/vendor/IsdApi.h"
#include "sim/Simulator.h"

using isdsim::Simulator;

namespace {
template <typename Call>
int32_t guarded(Call&& call) {
    try {
        return call(Simulator::instance());
    } catch (...) {
        return 0;
    }
}
}  // namespace

extern "C" {

int32_t TRACK_CDECL ISD_OpenTracker(void* parentWindow, int32_t commPort, int32_t infoScreen,
                                    int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.openTracker(parentWindow, commPort, infoScreen, verbose); });
}

int32_t TRACK_CDECL ISD_OpenAllTrackers(void* parentWindow, int32_t* handles, int32_t infoScreen,
                                        int32_t verbose) {
    return guarded([&](Simulator& s) {
        return s.openAllTrackers(parentWindow, handles, infoScreen, verbose);
    });
}

int32_t TRACK_CDECL ISD_CloseTracker(int32_t handle) {
    return guarded([&](Simulator& s) { return s.closeTracker(handle); });
}

int32_t TRACK_CDECL ISD_NumOpenTrackers(int32_t* count) {
    return guarded([&](Simulator& s) { return s.numOpenTrackers(count); });
}

int32_t TRACK_CDECL ISD_GetCommInfo(int32_t handle, void* record) {
    return guarded([&](Simulator& s) { return s.getCommInfo(handle, record); });
}

int32_t TRACK_CDECL ISD_GetTrackerConfig(int32_t handle, void* record, int32_t verbose) {
    return guarded([&](Simulator& s) { return s.getTrackerConfig(handle, record, verbose); });
}

int32_t TRACK_CDECL ISD_SetTrackerConfig(int32_t handle, const void* record, int32_t verbose) {
    return guarded([&](Simulator& s) { return s.setTrackerConfig(handle, record, verbose); });
}

int32_t TRACK_CDECL ISD_GetStationConfig(int32_t handle, void* record, int32_t station,
                                         int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.getStationConfig(handle, record, station, verbose); });
}

int32_t TRACK_CDECL ISD_SetStationConfig(int32_t handle, const void* record, int32_t station,
                                         int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.setStationConfig(handle, record, station, verbose); });
}

int32_t TRACK_CDECL ISD_GetData(int32_t handle, void* block) {
    return guarded([&](Simulator& s) { return s.getData(handle, block); });
}

int32_t TRACK_CDECL ISD_GetCameraData(int32_t handle, void* block) {
    return guarded([&](Simulator& s) { return s.getCameraData(handle, block); });
}

int32_t TRACK_CDECL ISD_SendScript(int32_t handle, const char* text) {
    return guarded([&](Simulator& s) { return s.sendScript(handle, text); });
}

int32_t TRACK_CDECL ISD_ResetHeading(int32_t handle, int32_t station) {
    return guarded([&](Simulator& s) { return s.resetHeading(handle, station); });
}

int32_t TRACK_CDECL ISD_Boresight(int32_t handle, int32_t station, int32_t set) {
    return guarded([&](Simulator& s) { return s.boresight(handle, station, set); });
}

int32_t TRACK_CDECL ISD_BoresightReferenced(int32_t handle, int32_t station, float azimuth,
                                            float elevation, float roll) {
    return guarded([&](Simulator& s) {
        return s.boresightReferenced(handle, station, azimuth, elevation, roll);
    });
}

int32_t TRACK_CDECL ISD_GetTime(int32_t handle, float* seconds) {
    return guarded([&](Simulator& s) { return s.getTime(handle, seconds); });
}

int32_t TRACK_CDECL ISD_ConfigureFromFile(int32_t handle, const char* path) {
    return guarded([&](Simulator& s) { return s.configureFromFile(handle, path); });
}

int32_t TRACK_CDECL ISD_AuxOutput(int32_t handle, int32_t station, const uint8_t* bytes,
                                  int32_t length) {
    return guarded([&](Simulator& s) { return s.auxOutput(handle, station, bytes, length); });
}

int32_t TRACK_CDECL ISD_UdpBroadcastData(int32_t handle, int32_t udpPort, const void* block) {
    return guarded([&](Simulator& s) { return s.udpBroadcastData(handle, udpPort, block); });
}

int32_t TRACK_CDECL ISD_GetSystemHardwareInfo(int32_t handle, void* record) {
    return guarded([&](Simulator& s) { return s.getSystemHardwareInfo(handle, record); });
}

}  // extern "C"
