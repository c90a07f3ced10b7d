// recvData, the data cycle: wait, fetch the unit's data block, then for each station its
// sample, its controller and tracker records, and each record stored when it changed.
// The cycle allocates nothing and locks a storage only to store a record.
#include <cstring>

#include "controller/CConCommonH.h"
#include "controller/ControllerRecord.h"
#include "driver/VADizav.h"
#include "driver/unitclient/StationDecoder.h"
#include "frame/CDataStorage.h"
#include "frame/ChangeMask.h"
#include "platform/Platform.h"
#include "tracker/CTraCommonH.h"
#include "tracker/StationPose.h"

namespace {

constexpr uint32_t kCycleWaitMilliseconds = 10;

// Where records of one kind go: the host's storage and its getter of slot n for the kind,
// the change mask and the texts of the storage's two outcomes.
template <typename Record>
struct RecordStore {
    CDataStorage* storage;
    Record* (CDataStorage::*slot)(uint32_t n);
    uint32_t* changeMask;
    const char* foundText;
    const char* missingText;
};

// Stores work as record n when it differs from last (the time stamp alone is no change) or
// when due (the station's first record since init), marks n in the change mask and
// remembers work as last, also when the storage has no slot for it, so that a missing slot
// is reported once per change. False when it was to be stored and had no slot: the station
// then did not deliver.
template <typename Record>
bool storeIfChanged(const RecordStore<Record>& store, const CMessageH& printer, Record& last,
                    Record& work, uint32_t n, bool& due) {
    if (!due && sameRecord(last, work)) return true;
    due = false;
    // Stamped only now: a record equal to the last one never reaches the host.
    stampRecord(work.clock, work.seconds, work.microseconds);
    bool found = false;
    if (store.storage != nullptr) {
        store.storage->lock();
        if (Record* slot = (store.storage->*store.slot)(n)) {
            std::memcpy(static_cast<void*>(slot), &work, sizeof work);
            found = true;
        }
        store.storage->unlock();
    }
    if (found) {
        printer.debug(store.foundText);
    } else {
        printer.error(store.missingText);
    }
    if (store.changeMask != nullptr) setChangeBit(*store.changeMask, n);
    last = work;
    return found;
}

}  // namespace

int32_t VADizav::recvData(uint32_t* changeMasks, int32_t /*arg*/) {
    printer->debug("VADizav: \"recvData\" called.");
    uint32_t* trackerMask = changeMasks;
    uint32_t* controllerMask = changeMasks != nullptr ? changeMasks + 1 : nullptr;
    if (trackerSettings != nullptr && trackerMask != nullptr) clearChangeMask(*trackerMask);
    if (controllerSettings != nullptr && controllerMask != nullptr) {
        clearChangeMask(*controllerMask);
    }

    platform::sleepMilliseconds(kCycleWaitMilliseconds);
    ISD_GetData(trackerHandle, stationData);
    if (dataEnabled == nullptr || *dataEnabled == 0) return -1;
    printer->debug("VADizav: Checking the data format.");

    const RecordStore<TraData> trackerStore = {initInfo.trackerStorage, &CDataStorage::getTraData,
                                               trackerMask, "VADizav: TraData storage found",
                                               "VADizav: TraData storage not found"};
    const RecordStore<ConData> controllerStore = {
        initInfo.controllerStorage, &CDataStorage::getConData, controllerMask,
        "VADizav: ConData storage found", "VADizav: ConData storage not found"};
    bool anyDelivered = false;
    for (uint32_t s = 1; s <= kStations; ++s) {
        const StationRoute& route = routes[s - 1];
        const StationSample sample = decodeStation(stationData, s);
        // The controller record is built, then the tracker record built and stored, then the
        // controller record stored: hosts see this order in the DEBUG lines and in what is
        // stored before a failing calibration ends the cycle, and the golden records pin it.
        const bool controllerBuilt = buildControllerRecord(s, sample);
        const TrackerBuild tracker = buildTrackerRecord(s, sample);
        // A failing calibration ends the cycle; earlier stations are already stored.
        if (tracker == TrackerBuild::calibrationFailed) return -1;
        if (tracker == TrackerBuild::built) {
            const bool delivered =
                storeIfChanged(trackerStore, *printer, lastTraData[s - 1], workTraData,
                               route.trackerNumber, trackerRecordDue[s - 1]);
            anyDelivered = anyDelivered || delivered;
        }
        if (controllerBuilt) {
            const bool delivered =
                storeIfChanged(controllerStore, *printer, lastConData[s - 1], workConData,
                               route.controllerNumber, controllerRecordDue[s - 1]);
            anyDelivered = anyDelivered || delivered;
        }
    }
    if (!anyDelivered && printer->isDebugOn()) printer->warning("VADizav: No valid data received.");
    return 1;
}

bool VADizav::buildControllerRecord(uint32_t station, const StationSample& sample) {
    if (controllerSettings == nullptr) return false;
    const StationRoute& route = routes[station - 1];
    printer->debugLine("VADizav: rawID: ", station, " newConID: ", route.controllerNumber);
    if (route.controller == nullptr) return false;
    fillControllerRecord(sample, *controllerSettings, station, *route.controller,
                         route.controllerNumber, workConData);
    printer->debugLine("VADizav: rawID: ", station, " newConID: ", route.controllerNumber);
    return true;
}

VADizav::TrackerBuild VADizav::buildTrackerRecord(uint32_t station, const StationSample& sample) {
    if (trackerSettings == nullptr) return TrackerBuild::none;
    const StationRoute& route = routes[station - 1];
    printer->debugLine("VADizav: rawID: ", station, " newTraID: ", route.trackerNumber);
    if (route.tracker == nullptr) return TrackerBuild::none;
    if (!stationHostPose(sample, *trackerSettings, *route.tracker, route.fixedPositionFeet,
                         workPose)) {
        return TrackerBuild::calibrationFailed;
    }
    setTrackerPose(workTraData, route.trackerNumber, workPose.x, workPose.y, workPose.z,
                   workPose.azim, workPose.elev, workPose.roll);
    return TrackerBuild::built;
}
