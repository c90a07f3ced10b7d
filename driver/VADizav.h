// The plug-in's device: the driver of one tracking unit of up to eight stations, reached
// only through the vendor's ISD_ client functions. Each active station delivers a tracker
// record (TraData); a station marked as a wand also delivers a controller record (ConData).
#pragma once

#include <cstdint>

#include "driver/StationRoute.h"
#include "driver/unitclient/IsdApi.h"
#include "frame/CBase.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/TraData.h"
#include "platform/Platform.h"
#include "tracker/TrackerPose.h"

class CConCommonH;
class CTraCommonH;
struct CConfigH;
struct ConfigOption;
struct LineOutcome;
struct StationSample;

// Final: CBase has no virtual destructor, so deleteDev deletes exactly this class.
class VADizav final : public CBase {
public:
    static constexpr uint32_t kStations = isd::kMaxStations;
    static constexpr const char* kVersion = "5.5";

    // Keeps config (read by init only) and copies the host's printer, or names its own
    // "VADizav" when there is none.
    VADizav(CConfigH* config, const CMessageH* hostPrinter);
    // Frees the settings and the name and gives back the fine-wait hold; the hardware is
    // closed by stop, not here.
    ~VADizav();
    VADizav(const VADizav&) = delete;
    VADizav& operator=(const VADizav&) = delete;

    int32_t init(DeviceInitInfo* info) override;                    // 1 or -1
    bool start() override;                                          // true
    int32_t configure() override;                                   // 0 or configureResult
    bool stop() override;                                           // false when calib exit fails
    bool printInfo() override;                                      // true
    int32_t recvData(uint32_t* changeMasks, int32_t arg) override;  // 1, or -1 when abandoned
    int32_t sendData(int32_t a, int32_t b) override;                // -1

    // Command texts sent to the unit; reset is false when the script is refused.
    bool reset();
    void setAlignment();
    void resetAlignment();

    // The display name of a vendor model number; "Unknown" for numbers not in the table.
    static const char* trackerModelName(uint32_t model);

private:
    // --- init ---------------------------------------------------------------------------
    int32_t initialise(DeviceInitInfo* info);
    // Applies the driver's own option lines; false when any line was reported.
    bool applyOwnOptions();
    // The handlers of the driver's keyword table (driver/VADizavOptions.cpp).
    LineOutcome applyPort(const ConfigOption& option);
    static LineOutcome applySwitch(const ConfigOption& option, bool& value);
    LineOutcome applyPosition(const ConfigOption& option);
    LineOutcome applyControllers(const ConfigOption& option);
    // Station flags and counts from the unit; false after the report.
    bool discoverStations();
    bool createTrackerSettings();
    bool createControllerSettings();
    // Closes the unit opened by this init and gives init's failure result.
    int32_t failAfterOpen();
    // Undoes what a successful init and configure left in place: the CAVE alignment is
    // withdrawn, the calibration library finishes and the unit is closed, its handle
    // zeroed. Each is done once; false when the calibration library's exit fails.
    bool shutDownUnit();
    // Closes the unit this device holds, zeroes its handle and gives up the fine waits.
    void closeUnit();

    // Each station's route from the active stations, the wands, the settings' rows and
    // output bases and the fixed positions; init and configure call it when these change.
    void settleRoutes();

    // --- recvData -----------------------------------------------------------------------
    // The station's controller record built into workConData, with its DEBUG lines; false
    // when the station builds none.
    bool buildControllerRecord(uint32_t station, const StationSample& sample);
    enum class TrackerBuild { none, built, calibrationFailed };
    // The station's tracker record built into workTraData, with its DEBUG line.
    TrackerBuild buildTrackerRecord(uint32_t station, const StationSample& sample);

    // --- configure ----------------------------------------------------------------------
    bool configureStations();
    bool resetHeading();
    // The alignment reset, then alignment; reported but never a failure.
    void sendAlignment(const char* alignment, uint32_t waitMilliseconds, const char* doneText);
    bool caveCoordinatesOn() const;

    // Stations 1 to this are asked: the unit's count, at most the eight the records hold.
    uint32_t stationsToAsk() const;
    uint32_t trackerType() const;
    uint32_t trackerModel() const;
    // A precision-series unit other than the InertiaCubes: its stations are asked one by one.
    bool isPrecisionSeriesWithStations() const;

    char* deviceName = nullptr;              // copy of the table's device name, or none yet
    bool resetRequested = false;             // the "reset" option
    bool trackerEnabled[kStations] = {};     // the unit reports the station active
    bool controllerEnabled[kStations] = {};  // the "controller" option marks a wand
    DeviceInitInfo initInfo = {};            // copy of the host's record
    TraData lastTraData[kStations];          // the record last built per station
    TraData workTraData;                     // the record being built
    ConData lastConData[kStations];
    ConData workConData;
    // Set by a successful init: the station's next record of each kind is stored and marked
    // even when it equals the last one, so that a first pose of all zeros (the words of a
    // new record) reaches the host too.
    bool trackerRecordDue[kStations] = {};
    bool controllerRecordDue[kStations] = {};
    uint32_t activeTrackerCount = 0;
    uint32_t activeControllerCount = 0;
    TrackerPose workPose = {};       // the pose being built
    int32_t* dataEnabled = nullptr;  // the host's enable word
    int32_t trackerHandle = 0;       // from ISD_OpenTracker
    // Keeps the waits at their length while the unit is open (the system timer at 1 ms on a
    // Windows without high-resolution timers); given back when the unit is closed, and at
    // the latest by the destructor.
    platform::FineWaitHold fineWaits;
    // The vendor's records, kept as bytes; the driver touches only the words it needs.
    alignas(4) uint8_t stationData[isd::kDataBlockSize] = {};
    alignas(4) uint8_t stationConfigs[kStations][isd::kStationConfigSize] = {};
    alignas(4) uint8_t trackerConfig[isd::kTrackerConfigSize] = {};
    alignas(4) uint8_t hardwareInfo[isd::kHardwareInfoSize] = {};
    uint32_t verbose = 0;                        // the "verbose" option, 0 or 1
    int32_t port = 0;                            // the "port" option
    int32_t maxStations = 0;                     // stations the unit reports
    bool fixedPositionSet[kStations] = {};       // the "position" option per station
    float fixedPositionFeet[kStations][3] = {};  // feet, host axes
    StationRoute routes[kStations];              // what the cycle does for each station
    CConfigH* config;                            // the host's table; read by init only
    CTraCommonH* trackerSettings = nullptr;      // owned; when a station is active
    CConCommonH* controllerSettings = nullptr;   // owned; when a wand is enabled
};
