// The device's road to the simulated unit, with a seam at its data fetch.
//
// The device reaches the unit through the plug-in's ISD_ forwarders, which look every
// entry point up once when they load the vendor library. Their loader calls are replaced
// here so that they find the simulator's entry points, except ISD_GetData, which comes
// through this file: hooks run around each fetch (a test pauses its allocation count while
// the simulator, which keeps a journal, runs), and the fetch can replay blocks recorded
// from the simulator, which leaves the driver's own work alone in a measurement.
#pragma once

#include <cstdint>

#include "driver/unitclient/IsdApi.h"

namespace perf {

using FetchHook = void (*)();

struct FetchHooks {
    FetchHook before = nullptr;  // right before each fetch of the device
    FetchHook after = nullptr;   // right after it
};

// Replaces the forwarders' loader calls; false while the vendor library is loaded.
bool installVendorRoad();
// Releases the vendor library and gives the forwarders their own loader calls back.
void removeVendorRoad();

void setFetchHooks(const FetchHooks& hooks);

// Records count blocks of unit handle with the simulator's own ISD_GetData, then serves
// them to the device's fetches in turn, from the first again after the last. False when
// the simulator's entry point is not known yet (the device has not opened the unit) or a
// fetch fails.
bool startReplay(int32_t handle, uint32_t count);
// Back to live fetches from the simulator.
void stopReplay();

// The simulator's own ISD_GetData once the device has opened the unit, else null.
isd::GetDataFn simulatorGetData();
// Fetches the device made through this road since installVendorRoad.
uint64_t fetchCount();

}  // namespace perf
