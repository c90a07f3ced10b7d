// init: the driver's options, opening and identifying the unit, its active stations, the
// tracker and controller settings and the room for the device's records in the host's
// storages.
#include <cstring>
#include <new>

#include "controller/CConCommonH.h"
#include "driver/VADizav.h"
#include "driver/unitclient/VendorLibrary.h"
#include "frame/CConfigH.h"
#include "frame/CDataStorage.h"
#include "frame/HeapString.h"
#include "platform/Platform.h"
#include "tracker/CTraCommonH.h"

namespace {

constexpr uint32_t kOpenWaitMilliseconds = 2000;
constexpr uint32_t kConfigWaitMilliseconds = 2000;

enum class RecordKind { Tracker, Controller };

// The device's count records of one kind follow those already in the host's storage: sets
// the storage's number in use past them and gives the number before them. The storage
// reports its own failures.
uint32_t reserveRecords(CDataStorage& storage, uint32_t count, RecordKind kind) {
    storage.lock();
    const bool trackers = kind == RecordKind::Tracker;
    const uint32_t before = trackers ? storage.getTraDataNumber() : storage.getConDataNumber();
    if (trackers) {
        storage.setTraDataNumber(before + count);
    } else {
        storage.setConDataNumber(before + count);
    }
    storage.unlock();
    return before;
}

// False after the report "VADizav: <kind> data storage pointer is empty." without one.
bool hasStorage(const CDataStorage* storage, const char* kind, const CMessageH& printer) {
    if (storage != nullptr) return true;
    printer.errorLine("VADizav: ", kind, " data storage pointer is empty.");
    return false;
}

// The settings' option lines applied, then their count records reserved in the host's
// storage after those already there; false after the report when a line failed.
template <typename Settings>
bool applySettings(Settings& settings, uint32_t count, CDataStorage& storage, RecordKind kind,
                   CConfigH* config, const CMessageH& printer) {
    if (!settings.updateLookUpTable(config)) {
        printer.error("VADizav: updateLookUpTable failed");
        return false;
    }
    settings.outputBase = reserveRecords(storage, count, kind);
    return true;
}

}  // namespace

uint32_t VADizav::trackerType() const {
    return static_cast<uint32_t>(isd::readField<int32_t>(trackerConfig, isd::kTrackerTypeOffset));
}

uint32_t VADizav::trackerModel() const {
    return static_cast<uint32_t>(isd::readField<int32_t>(trackerConfig, isd::kTrackerModelOffset));
}

bool VADizav::isPrecisionSeriesWithStations() const {
    const uint32_t model = trackerModel();
    return trackerType() == isd::kTypePrecisionSeries && model != isd::kModelInertiaCube2 &&
           model != isd::kModelInertiaCube2Pro;
}

uint32_t VADizav::stationsToAsk() const {
    // The station records hold eight stations; a unit claiming more is asked for eight.
    if (maxStations <= 0) return 0;
    return maxStations > static_cast<int32_t>(kStations) ? kStations
                                                         : static_cast<uint32_t>(maxStations);
}

int32_t VADizav::failAfterOpen() {
    // A host that retries init must not find the unit still held by this attempt.
    closeUnit();
    return -1;
}

int32_t VADizav::init(DeviceInitInfo* info) {
    // Nothing may be thrown into the host; memory is the only thing that can run out here.
    try {
        return initialise(info);
    } catch (const std::bad_alloc&) {
        printer->error("VADizav: out of memory.");
        return trackerHandle > 0 ? failAfterOpen() : -1;
    }
}

int32_t VADizav::initialise(DeviceInitInfo* info) {
    printer->debug("VADizav: \"init\" called.");
    // A unit that an earlier init opened is shut down as stop does, whatever becomes of
    // this init: a failed one leaves nothing open, a successful one holds one unit.
    shutDownUnit();
    if (info == nullptr) {
        printer->error("VADizav: Init info is empty.");
        return -1;
    }
    if (config == nullptr) {
        printer->error("VADizav: config is empty.");
        return -1;
    }
    std::memcpy(&initInfo, info, sizeof initInfo);
    dataEnabled = initInfo.dataEnabled;
    freeString(deviceName);
    deviceName = duplicateString(config->deviceName);

    inputConnector = true;
    configureResult = kConfiguredWithoutControllers;
    activeTrackerCount = 0;
    activeControllerCount = 0;
    resetRequested = false;
    for (uint32_t s = 0; s < kStations; ++s) {
        trackerEnabled[s] = false;
        controllerEnabled[s] = false;
    }
    // Settings of an earlier init are rebuilt, not leaked; no route points into them.
    delete trackerSettings;
    trackerSettings = nullptr;
    delete controllerSettings;
    controllerSettings = nullptr;
    settleRoutes();

    // Every bad option line is reported before the hardware is touched.
    if (!applyOwnOptions()) return -1;

    printer->debugLine("VADizav: Attempting to open port: ", port);
    // Should this open load the vendor library, its loader reports with the device's switches.
    isd::reportLoadingTo(printer);
    trackerHandle = ISD_OpenTracker(nullptr, port, 0, static_cast<int32_t>(verbose));
    if (trackerHandle > 0) fineWaits.take();
    if (printer->isDebugOn()) {
        printer->debugLine("VADizav: ISD_OpenTracker() returned: ", trackerHandle);
        platform::sleepMilliseconds(kOpenWaitMilliseconds);
    }
    if (trackerHandle <= 0) {
        printer->error("VADizav: could not detect any device.");
        return -1;
    }

    if (ISD_GetTrackerConfig(trackerHandle, trackerConfig, static_cast<int32_t>(verbose)) == 0) {
        printer->error("VADizav: ISD_GetTrackerConfig failed.");
        return failAfterOpen();
    }
    printer->debug("VADizav: ISD_GetTrackerConfig() returned successfully.");
    platform::sleepMilliseconds(kConfigWaitMilliseconds);

    std::memset(hardwareInfo, 0, sizeof hardwareInfo);
    if (ISD_GetSystemHardwareInfo(trackerHandle, hardwareInfo) == 0) {
        printer->error("VADizav: ISD_GetSystemHardwareInfo failed.");
        return failAfterOpen();
    }
    printer->debug("VADizav: ISD_GetSystemHardwareInfo() returned successfully.");
    if (isd::readField<int32_t>(hardwareInfo, isd::kHardwareValidOffset) == 0) {
        printer->error("VADizav: unable to detect valid hardware info.");
        return failAfterOpen();
    }
    maxStations = isd::readField<int32_t>(hardwareInfo, isd::kHardwareStationCountOffset);
    printer->debugLine("VADizav: max available stations: ", maxStations);

    if (!discoverStations()) return failAfterOpen();
    // Without a tracker station and without a wand the device would deliver nothing, and
    // configure and stop would have no settings to work on.
    if (activeTrackerCount == 0 && activeControllerCount == 0) {
        printer->error("VADizav: no active station found.");
        return failAfterOpen();
    }
    if (activeTrackerCount != 0 && !createTrackerSettings()) return failAfterOpen();
    if (activeControllerCount != 0 && !createControllerSettings()) return failAfterOpen();

    if (!CConfigH::checkIfConfigCompleted(config, printer)) {
        printer->error("VADizav: CConfigH::checkIfConfigCompleted() failed.");
        return failAfterOpen();
    }
    printInfo();
    if (trackerSettings != nullptr && trackerSettings->calib != nullptr &&
        !trackerSettings->calib->init(trackerSettings->calibArgs,
                                      static_cast<int32_t>(trackerSettings->calibArgCount))) {
        // Users know this failure by the text of the configuration check.
        printer->error("VADizav: CConfigH::checkIfConfigCompleted() failed.");
        return failAfterOpen();
    }
    std::memset(stationConfigs, 0, sizeof stationConfigs);
    for (uint32_t s = 0; s < kStations; ++s) {
        trackerRecordDue[s] = true;
        controllerRecordDue[s] = true;
    }
    settleRoutes();
    return 1;
}

void VADizav::settleRoutes() {
    // A record number beyond what a storage holds is shown but builds no record.
    auto storable = [](uint32_t n) { return n != 0 && n <= kMaxStorageRecords; };
    for (uint32_t s = 1; s <= kStations; ++s) {
        StationRoute& route = routes[s - 1];
        route = StationRoute();
        const TrackerEntry* tracker =
            trackerSettings == nullptr ? nullptr : trackerSettings->tracker(s);
        if (trackerEnabled[s - 1] && tracker != nullptr) {
            route.trackerNumber = tracker->outputId + trackerSettings->outputBase;
            if (storable(route.trackerNumber)) route.tracker = tracker;
        }
        const ControllerEntry* controller =
            controllerSettings == nullptr ? nullptr : controllerSettings->controller(s);
        if (controllerEnabled[s - 1] && controller != nullptr) {
            route.controllerNumber = controller->outputId + controllerSettings->outputBase;
            if (storable(route.controllerNumber)) route.controller = controller;
        }
        if (fixedPositionSet[s - 1]) route.fixedPositionFeet = fixedPositionFeet[s - 1];
    }
}

bool VADizav::discoverStations() {
    const int32_t verboseArg = static_cast<int32_t>(verbose);
    auto readStation = [&](uint32_t s) {
        if (ISD_GetStationConfig(trackerHandle, stationConfigs[s - 1], static_cast<int32_t>(s),
                                 verboseArg) == 0) {
            return false;
        }
        trackerEnabled[s - 1] =
            isd::readField<int32_t>(stationConfigs[s - 1], isd::kStationActiveOffset) != 0;
        if (trackerEnabled[s - 1]) ++activeTrackerCount;
        return true;
    };

    if (trackerType() == isd::kTypeNone) {
        printer->debug("VADizav: TrackerType: ISD_NONE ");
        printer->error("VADizav: detected uninitialized device.");
        return false;
    }
    if (isPrecisionSeriesWithStations()) {
        printer->debug(
            "VADizav: TrackerType: ISD_PRECISION_SERIES but not ISD_ICUBE2 or ISD_ICUBE2_PRO");
        const uint32_t stations = stationsToAsk();
        for (uint32_t s = 1; s <= stations; ++s) {
            if (!readStation(s)) {
                printer->errorLine("VADizav: ISD_GetStationConfig() failed for station ",
                                   static_cast<int32_t>(s));
                return false;
            }
            printer->debugLine("VADizav: Station: ", static_cast<int32_t>(s), " is ",
                               (trackerEnabled[s - 1] ? "active" : "inactive"));
        }
        return true;
    }
    printer->debug(
        "VADizav: TrackerType: unknown | ISD_INTERTRAX_SERIES | ISD_ICUBE2 | ISD_ICUBE2_PRO");
    if (!readStation(1)) {
        printer->error("VADizav: ISD_GetStationConfig() failed for station 1");
        return false;
    }
    return true;
}

bool VADizav::createTrackerSettings() {
    if (!hasStorage(initInfo.trackerStorage, "tracker", *printer)) return false;
    trackerSettings = new CTraCommonH(printer);
    trackerSettings->caveCoordinates = true;
    trackerSettings->allocateTrackers(kStations);
    uint32_t output = 0;
    for (uint32_t s = 1; s <= kStations; ++s) {
        if (trackerEnabled[s - 1])
            trackerSettings->setTracker(s, ++output, nullptr, nullptr, nullptr);
    }
    trackerSettings->inputConnector = inputConnector;
    trackerSettings->outputTrackerCount = activeTrackerCount;
    return applySettings(*trackerSettings, activeTrackerCount, *initInfo.trackerStorage,
                         RecordKind::Tracker, config, *printer);
}

bool VADizav::createControllerSettings() {
    if (!hasStorage(initInfo.controllerStorage, "controller", *printer)) return false;
    controllerSettings = new CConCommonH(printer);
    controllerSettings->allocateControllers(kStations, true);
    uint32_t output = 0;
    for (uint32_t s = 1; s <= kStations; ++s) {
        if (controllerEnabled[s - 1]) {
            controllerSettings->setController(s, ++output, isd::kAnalogCount, isd::kButtonCount);
        }
    }
    controllerSettings->inputConnector = inputConnector;
    controllerSettings->outputControllerCount = activeControllerCount;
    return applySettings(*controllerSettings, activeControllerCount, *initInfo.controllerStorage,
                         RecordKind::Controller, config, *printer);
}
