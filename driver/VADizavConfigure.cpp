// configure, start, stop and sendData, and the command texts behind them: the station
// choices written into the unit, the hardware or heading reset on request, and the
// alignment that goes with CAVE coordinates.
#include "driver/VADizav.h"
#include "driver/unitclient/StationDecoder.h"
#include "platform/Platform.h"
#include "tracker/CTraCommonH.h"

namespace {

constexpr uint32_t kResetWaitMilliseconds = 20000;
constexpr uint32_t kAlignmentWaitMilliseconds = 1000;
constexpr uint32_t kAlignmentResetWaitMilliseconds = 2000;
// The unit delivers new data many times a second; none for this long means it is stuck.
constexpr uint64_t kNewDataTimeoutMicroseconds = 5000000;

// One character, code 25, resets the unit.
constexpr char kHardwareReset[] = "\x19";
constexpr char kAlignmentReset[] = "R1\rR2\rR3\rR4\rR5\rR6\rR7\rR8\r";
constexpr char kCaveAlignment[] =
    "A1,0,0,0,0,0,-200,200,0,0\rA2,0,0,0,0,0,-200,200,0,0\rA3,0,0,0,0,0,-200,200,0,0\r"
    "A4,0,0,0,0,0,-200,200,0,0\rA5,0,0,0,0,0,-200,200,0,0\rA6,0,0,0,0,0,-200,200,0,0\r"
    "A7,0,0,0,0,0,-200,200,0,0\rA8,0,0,0,0,0,-200,200,0,0\r";
constexpr char kDefaultAlignment[] =
    "A1,0,0,0,200,0,0,0,200,0\rA2,0,0,0,200,0,0,0,200,0\rA3,0,0,0,200,0,0,0,200,0\r"
    "A4,0,0,0,200,0,0,0,200,0\rA5,0,0,0,200,0,0,0,200,0\rA6,0,0,0,200,0,0,0,200,0\r"
    "A7,0,0,0,200,0,0,0,200,0\rA8,0,0,0,200,0,0,0,200,0\r";

}  // namespace

bool VADizav::caveCoordinatesOn() const {
    // Without tracker settings there is no CAVE frame to align.
    return trackerSettings != nullptr && trackerSettings->caveCoordinates;
}

int32_t VADizav::configure() {
    printer->debug("VADizav: \"configure\" called.");
    if (isPrecisionSeriesWithStations() && !configureStations()) return 0;

    const uint32_t model = trackerModel();
    if (model == isd::kModelIs600 || model == isd::kModelIs900) {
        printer->debug("VADizav: TrackerModel is ISD_IS600 or ISD_900.");
        // These units measure absolute positions; a fixed one would only hide them.
        for (bool& set : fixedPositionSet) set = false;
        settleRoutes();
        if (resetRequested) {
            printer->info("Resetting... Please wait about 20 seconds.");
            if (!reset()) return 0;
        }
    }
    if (resetRequested &&
        (trackerType() == isd::kTypeInterTraxSeries || model == isd::kModelInertiaCube2 ||
         model == isd::kModelInertiaCube2Pro)) {
        printer->info("Resetting...");
        if (!resetHeading()) return 0;
    }
    if (caveCoordinatesOn()) setAlignment();
    return configureResult;
}

bool VADizav::configureStations() {
    const int32_t verboseArg = static_cast<int32_t>(verbose);
    const uint32_t stations = stationsToAsk();
    for (uint32_t s = 1; s <= stations; ++s) {
        const auto station = static_cast<int32_t>(s);
        if (!trackerEnabled[s - 1] && printer->isDebugOn()) {
            printer->debugLine("VADizav: Station ", station, " is OFF");
        }
        uint8_t* record = stationConfigs[s - 1];
        // A station whose configuration cannot be read is left as the unit has it.
        if (ISD_GetStationConfig(trackerHandle, record, station, verboseArg) == 0) continue;
        isd::writeField<int32_t>(record, isd::kStationActiveOffset, trackerEnabled[s - 1] ? 1 : 0);
        isd::writeField<int32_t>(record, isd::kStationSwitchedOnOffset, 1);
        isd::writeField<int32_t>(record, isd::kStationControllerOffset,
                                 controllerEnabled[s - 1] ? 1 : 0);
        isd::writeField<int32_t>(record, isd::kStationSwitchedOffOffset, 0);
        printer->debugLine("VADizav: Calling ISD_SetStationConfig for station: ", station);
        if (ISD_SetStationConfig(trackerHandle, record, station, verboseArg) == 0) {
            printer->errorLine("VADizav: ISD_SetStationConfig() for station: ", station,
                               " failed.");
            return false;
        }
    }
    return true;
}

bool VADizav::resetHeading() {
    // Wait for a fresh sample of station 1, yielding between polls, but not for ever: a
    // unit that delivers nothing must not hang the host's configure.
    const uint64_t start = platform::monotonicMicroseconds();
    for (;;) {
        ISD_GetData(trackerHandle, stationData);
        if (decodeStation(stationData, 1).newData) break;
        if (platform::monotonicMicroseconds() - start >= kNewDataTimeoutMicroseconds) {
            printer->error("VADizav: Resetting failed.");
            return false;
        }
        platform::sleepMilliseconds(0);
    }
    if (ISD_ResetHeading(trackerHandle, 1) == 0) {
        printer->error("VADizav: Resetting failed.");
        return false;
    }
    return true;
}

bool VADizav::reset() {
    printer->debug("VADizav: Resetting.");
    if (ISD_SendScript(trackerHandle, kHardwareReset) == 0) {
        printer->error("VADizav: Resetting failed.");
        return false;
    }
    platform::sleepMilliseconds(kResetWaitMilliseconds);
    printer->debug("VADizav: Reset done.");
    return true;
}

void VADizav::sendAlignment(const char* alignment, uint32_t waitMilliseconds,
                            const char* doneText) {
    // The alignment is sent only over a cleared one.
    const bool sent = ISD_SendScript(trackerHandle, kAlignmentReset) != 0 &&
                      ISD_SendScript(trackerHandle, alignment) != 0;
    if (!sent) {
        printer->error("VADizav: Could not set alignment.");
        printer->debug("VADizav: Setting alignment failed.");
    }
    platform::sleepMilliseconds(waitMilliseconds);
    printer->debug(doneText);
}

void VADizav::setAlignment() {
    printer->debug("VADizav: Setting alignment.");
    sendAlignment(kCaveAlignment, kAlignmentWaitMilliseconds, "VADizav: Setting alignment done.");
}

void VADizav::resetAlignment() {
    printer->debug("VADizav: Resetting alignment.");
    sendAlignment(kDefaultAlignment, kAlignmentResetWaitMilliseconds,
                  "VADizav: Resetting alignment done.");
}

bool VADizav::start() {
    printer->debug("VADizav: \"start\" called.");
    return true;
}

bool VADizav::stop() {
    printer->debug("VADizav: \"stop\" called.");
    return shutDownUnit();
}

bool VADizav::shutDownUnit() {
    // Only a unit this device holds is closed: handle 0 would not be this device's unit.
    if (trackerHandle > 0) {
        if (caveCoordinatesOn()) resetAlignment();
        closeUnit();
    }
    // A calibration library that was started is told once to finish.
    CCalibH* calib = trackerSettings != nullptr ? trackerSettings->calib : nullptr;
    if (calib != nullptr && calib->exitPending()) return calib->exit();
    return true;
}

void VADizav::closeUnit() {
    ISD_CloseTracker(trackerHandle);
    trackerHandle = 0;
    fineWaits.release();
}

int32_t VADizav::sendData(int32_t /*a*/, int32_t /*b*/) {
    printer->warning("VADizav: Can not send any data.");
    return -1;
}
