// The device summary: the unit, the driver's options and stations, then the summaries of
// the tracker and controller settings.
#include <iostream>

#include "controller/CConCommonH.h"
#include "driver/VADizav.h"
#include "tracker/CTraCommonH.h"

// The table follows the TrackerModel values, which start at 1, so model 8 reads names[7],
// "InertiaCube2". Zero and anything above 10 give "Unknown"; a negative word from the unit does
// too, since trackerModel() casts it to a large unsigned number. A new model must be appended in
// value order.
const char* VADizav::trackerModelName(uint32_t model) {
    static const char* const names[] = {
        "IS-300 Series", "IS-600 Series", "IS-900 Series", "InterTrax 30",     "InterTrax2",
        "InterTraxLS",   "InterTraxLC",   "InertiaCube2",  "InertiaCube2 Pro", "IS-1200 Series",
    };
    constexpr uint32_t count = sizeof names / sizeof names[0];
    if (model == 0 || model > count) return "Unknown";
    return names[model - 1];
}

// Runs inside initialise() once the settings are built and checked, but before the tracker
// calibration is initialised. It changes no member and returns true on every path.
bool VADizav::printInfo() {
    // The settings summaries switch standard output to fixed notation; the host gets its
    // format back once the summary is done.
    const std::ios_base::fmtflags hostFlags = std::cout.flags();
    // Precision is saved apart because the format flags do not include it.
    const std::streamsize hostPrecision = std::cout.precision();
    auto labelLine = [this](const char* label) { printer->info(label, false); };
    // Continues an open label line, giving for example " 1:ON 2:OFF" and so on through station 8.
    auto stationFlags = [](const bool(&flags)[kStations]) {
        for (uint32_t s = 0; s < kStations; ++s) {
            std::cout << ' ' << (s + 1) << ':' << (flags[s] ? "ON" : "OFF");
        }
    };
    bool anyTracker = false;
    bool anyController = false;
    for (uint32_t s = 0; s < kStations; ++s) {
        anyTracker = anyTracker || trackerEnabled[s];
        anyController = anyController || controllerEnabled[s];
    }

    labelLine("DEVICE NAME           : ");
    // Streaming a null character pointer is undefined behaviour, so a missing name leaves the
    // value blank.
    if (deviceName != nullptr) std::cout << deviceName;
    endMessageLine();
    printer->infoLine("DEVICE TYPE           : ", trackerModelName(trackerModel()));
    printer->infoLine("VERSION               : ", kVersion);
    labelLine("DATA TYPE             : ");
    if (anyTracker) std::cout << "Tracker";
    if (anyTracker && anyController) std::cout << '/';
    if (anyController) std::cout << "Controller";
    endMessageLine();
    printer->infoLine("SERIAL PORT           : ", port);
    printer->infoLine("RESET                 : ", resetRequested ? "Yes" : "No");
    printer->info("NUMBER OF DEVICES     : 1");
    // A count of zero drops its line altogether, whereas the station lists below are printed even
    // when every station is OFF.
    if (activeTrackerCount != 0) {
        printer->infoLine("NUMBER OF TRACKERS    : ", activeTrackerCount);
    }
    if (activeControllerCount != 0) {
        printer->infoLine("NUMBER OF CONTROLLERS : ", activeControllerCount);
    }
    labelLine("SENSOR(S)             :");
    stationFlags(trackerEnabled);
    endMessageLine();
    labelLine("CONTROLLER(S)         :");
    stationFlags(controllerEnabled);
    endMessageLine();
    // Each settings object exists only if init found an active station of its kind, so either
    // pointer may be null here.
    if (trackerSettings != nullptr) trackerSettings->printInfo(true);
    if (controllerSettings != nullptr) controllerSettings->printInfo();
    printer->info("-----------------------");
    std::cout.flush();
    std::cout.flags(hostFlags);
    std::cout.precision(hostPrecision);
    return true;
}
