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

// Where records of one kind go: the host's storage, its change mask and the texts of the
// storage's two outcomes.
struct RecordStore {
    CDataStorage* storage;
    uint32_t* changeMask;
    const char* foundText;
    const char* missingText;
};

// The storage's slot n for a record of the kind pointed at (the host's storage names its
// getters per kind).
TraData* storageSlot(CDataStorage& storage, uint32_t n, const TraData*) {
    return storage.getTraData(n);
}
ConData* storageSlot(CDataStorage& storage, uint32_t n, const ConData*) {
    return storage.getConData(n);
}

// Stores work as record n when it differs from last (the time stamp alone is no change) or
// when due (the station's first record since init), marks n in the change mask and
// remembers work as last, also when the storage has no slot for it, so that a missing slot
// is reported once per change. False when it was to be stored and had no slot: the station
// then did not deliver.
template <typename Record>
bool storeIfChanged(const RecordStore& store, const CMessageH& printer, Record& last, Record& work,
                    uint32_t n, bool& due) {
    if (!due && sameRecord(last, work)) return true;
    due = false;
    // Stamped only now: a record equal to the last one never reaches the host.
    stampRecord(work.clock, work.seconds, work.microseconds);
    bool found = false;
    if (store.storage != nullptr) {
        store.storage->lock();
        if (Record* slot = storageSlot(*store.storage, n, &work)) {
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

bool validRecordNumber(uint32_t n) { return n != 0 && n <= kMaxStorageRecords; }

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

    const RecordStore trackerStore = {initInfo.trackerStorage, trackerMask,
                                      "VADizav: TraData storage found",
                                      "VADizav: TraData storage not found"};
    const RecordStore controllerStore = {initInfo.controllerStorage, controllerMask,
                                         "VADizav: ConData storage found",
                                         "VADizav: ConData storage not found"};
    bool anyDelivered = false;
    for (uint32_t s = 1; s <= kStations; ++s) {
        const StationSample sample = decodeStation(stationData, s);

        const ControllerEntry* controllerEntry =
            controllerSettings == nullptr ? nullptr : controllerSettings->controller(s);
        const uint32_t controllerNumber =
            controllerSettings == nullptr
                ? 0
                : recordNumber(s, " newConID: ", controllerEnabled[s - 1], controllerEntry,
                               controllerSettings->outputBase);
        const bool controllerBuilt = validRecordNumber(controllerNumber);
        if (controllerBuilt) {
            fillControllerRecord(sample, *controllerSettings, s, *controllerEntry, controllerNumber,
                                 workConData);
            printer->debugLine("VADizav: rawID: ", s, " newConID: ", controllerNumber);
        }

        const TrackerEntry* trackerEntry =
            trackerSettings == nullptr ? nullptr : trackerSettings->tracker(s);
        const uint32_t trackerNumber =
            trackerSettings == nullptr ? 0
                                       : recordNumber(s, " newTraID: ", trackerEnabled[s - 1],
                                                      trackerEntry, trackerSettings->outputBase);
        if (validRecordNumber(trackerNumber)) {
            const float* fixedFeet = fixedPositionSet[s - 1] ? fixedPositionFeet[s - 1] : nullptr;
            // A failing calibration ends the cycle; earlier stations are already stored.
            if (!stationHostPose(sample, *trackerSettings, *trackerEntry, fixedFeet, workPose)) {
                return -1;
            }
            setTrackerPose(workTraData, trackerNumber, workPose.x, workPose.y, workPose.z,
                           workPose.azim, workPose.elev, workPose.roll);
            const bool delivered =
                storeIfChanged(trackerStore, *printer, lastTraData[s - 1], workTraData,
                               trackerNumber, trackerRecordDue[s - 1]);
            anyDelivered = anyDelivered || delivered;
        }

        if (controllerBuilt) {
            const bool delivered =
                storeIfChanged(controllerStore, *printer, lastConData[s - 1], workConData,
                               controllerNumber, controllerRecordDue[s - 1]);
            anyDelivered = anyDelivered || delivered;
        }
    }
    if (!anyDelivered && printer->isDebugOn()) printer->warning("VADizav: No valid data received.");
    return 1;
}

template <typename Entry>
uint32_t VADizav::recordNumber(uint32_t station, const char* label, bool delivers,
                               const Entry* entry, uint32_t outputBase) const {
    const uint32_t n = delivers && entry != nullptr ? entry->outputId + outputBase : 0;
    printer->debugLine("VADizav: rawID: ", station, label, n);
    return n;
}
