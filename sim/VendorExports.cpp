// The twenty vendor entry points of the simulator. Nothing may leave them as an exception:
// a failure inside (memory running out) gives the result 0. Their convention is cdecl, or
// stdcall in the simulator's test builds (TRACK_ISD_CALL, driver/vendor/IsdApi.h).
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

int32_t TRACK_ISD_CALL ISD_OpenTracker(void* parentWindow, int32_t commPort, int32_t infoScreen,
                                       int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.openTracker(parentWindow, commPort, infoScreen, verbose); });
}

int32_t TRACK_ISD_CALL ISD_OpenAllTrackers(void* parentWindow, int32_t* handles, int32_t infoScreen,
                                           int32_t verbose) {
    return guarded([&](Simulator& s) {
        return s.openAllTrackers(parentWindow, handles, infoScreen, verbose);
    });
}

int32_t TRACK_ISD_CALL ISD_CloseTracker(int32_t handle) {
    return guarded([&](Simulator& s) { return s.closeTracker(handle); });
}

int32_t TRACK_ISD_CALL ISD_NumOpenTrackers(int32_t* count) {
    return guarded([&](Simulator& s) { return s.numOpenTrackers(count); });
}

int32_t TRACK_ISD_CALL ISD_GetCommInfo(int32_t handle, void* record) {
    return guarded([&](Simulator& s) { return s.getCommInfo(handle, record); });
}

int32_t TRACK_ISD_CALL ISD_GetTrackerConfig(int32_t handle, void* record, int32_t verbose) {
    return guarded([&](Simulator& s) { return s.getTrackerConfig(handle, record, verbose); });
}

int32_t TRACK_ISD_CALL ISD_SetTrackerConfig(int32_t handle, const void* record, int32_t verbose) {
    return guarded([&](Simulator& s) { return s.setTrackerConfig(handle, record, verbose); });
}

int32_t TRACK_ISD_CALL ISD_GetStationConfig(int32_t handle, void* record, int32_t station,
                                            int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.getStationConfig(handle, record, station, verbose); });
}

int32_t TRACK_ISD_CALL ISD_SetStationConfig(int32_t handle, const void* record, int32_t station,
                                            int32_t verbose) {
    return guarded(
        [&](Simulator& s) { return s.setStationConfig(handle, record, station, verbose); });
}

int32_t TRACK_ISD_CALL ISD_GetData(int32_t handle, void* block) {
    return guarded([&](Simulator& s) { return s.getData(handle, block); });
}

int32_t TRACK_ISD_CALL ISD_GetCameraData(int32_t handle, void* block) {
    return guarded([&](Simulator& s) { return s.getCameraData(handle, block); });
}

int32_t TRACK_ISD_CALL ISD_SendScript(int32_t handle, const char* text) {
    return guarded([&](Simulator& s) { return s.sendScript(handle, text); });
}

int32_t TRACK_ISD_CALL ISD_ResetHeading(int32_t handle, int32_t station) {
    return guarded([&](Simulator& s) { return s.resetHeading(handle, station); });
}

int32_t TRACK_ISD_CALL ISD_Boresight(int32_t handle, int32_t station, int32_t set) {
    return guarded([&](Simulator& s) { return s.boresight(handle, station, set); });
}

int32_t TRACK_ISD_CALL ISD_BoresightReferenced(int32_t handle, int32_t station, float azimuth,
                                               float elevation, float roll) {
    return guarded([&](Simulator& s) {
        return s.boresightReferenced(handle, station, azimuth, elevation, roll);
    });
}

int32_t TRACK_ISD_CALL ISD_GetTime(int32_t handle, float* seconds) {
    return guarded([&](Simulator& s) { return s.getTime(handle, seconds); });
}

int32_t TRACK_ISD_CALL ISD_ConfigureFromFile(int32_t handle, const char* path) {
    return guarded([&](Simulator& s) { return s.configureFromFile(handle, path); });
}

int32_t TRACK_ISD_CALL ISD_AuxOutput(int32_t handle, int32_t station, const uint8_t* bytes,
                                     int32_t length) {
    return guarded([&](Simulator& s) { return s.auxOutput(handle, station, bytes, length); });
}

int32_t TRACK_ISD_CALL ISD_UdpBroadcastData(int32_t handle, int32_t udpPort, const void* block) {
    return guarded([&](Simulator& s) { return s.udpBroadcastData(handle, udpPort, block); });
}

int32_t TRACK_ISD_CALL ISD_GetSystemHardwareInfo(int32_t handle, void* record) {
    return guarded([&](Simulator& s) { return s.getSystemHardwareInfo(handle, record); });
}

}  // extern "C"
