// The device's road to a stand-in for the vendor library, with a seam at its data fetch.
//
// The device reaches the unit through the plug-in's ISD_ forwarders, which look every
// entry point up once when they load the vendor library. Their loader calls are replaced
// here so that they find the entry points of one of two units: the simulator's (the module
// the forwarders load by its bare name, which the caller has loaded beforehand), or those
// of the allocation-free unit of SyntheticUnit.h, for which nothing is loaded. Either way
// ISD_GetData comes through this file: hooks run around each fetch (a test pauses its
// allocation count while the simulator, which keeps a journal, runs), and the fetch can
// replay blocks recorded from the unit, which leaves the driver's own work alone in a
// measurement.
#pragma once

#include <cstdint>

#include "driver/unitclient/IsdApi.h"

namespace testhost {

enum class StandInUnit {
    simulator,  // the simulator module, with the scenario the caller gave it
    synthetic,  // SyntheticUnit.h: every record changes on every fetch, nothing allocated
};

using FetchHook = void (*)();

struct FetchHooks {
    FetchHook before = nullptr;  // right before each fetch of the device
    FetchHook after = nullptr;   // right after it
};

// Replaces the forwarders' loader calls with the road to unit; false while the vendor
// library is loaded.
bool installVendorRoad(StandInUnit unit = StandInUnit::simulator);
// Releases the vendor library, clears the hooks and gives the forwarders their own loader
// calls back.
void removeVendorRoad();

void setFetchHooks(const FetchHooks& hooks);

// Records count blocks of unit handle with the unit's own ISD_GetData, then serves them to
// the device's fetches in turn, from the first again after the last. False when the unit's
// entry point is not known yet (the device has not opened the unit) or a fetch fails.
bool startReplay(int32_t handle, uint32_t count);
// Back to live fetches from the unit.
void stopReplay();

// The unit's own ISD_GetData once the device has opened the unit, else null.
isd::GetDataFn unitGetData();
// Fetches the device made through this road since installVendorRoad.
uint64_t fetchCount();

}  // namespace testhost
