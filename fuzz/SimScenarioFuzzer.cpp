// Fuzz target: the simulator's scenario reader on arbitrary text, and every scenario it
// accepts run as a unit: opened through the simulator's own vendor entry points, its
// tracker, hardware and station records read, samples taken and the unit closed. A
// scenario that names a journal file is only parsed, so the run writes no files, and one
// that names a recording to replay or a survey's points file is only parsed too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sim/Scenario.h"
#include "tests/support/SimulatorHandle.h"

namespace {

const simtest::SimulatorHandle* simulator = nullptr;

[[noreturn]] void fail(const char* what, long value) {
    std::fprintf(stderr, "SimScenarioFuzzer: %s (%ld)\n", what, value);
    std::abort();
}

void runUnit(const simtest::VendorEntryPoints& isd) {
    const int32_t handle = isd.openTracker(nullptr, 0, 0, 0);
    if (handle <= 0) return;  // a scenario may make the open fail
    alignas(4) unsigned char tracker[isd::kTrackerConfigSize] = {};
    alignas(4) unsigned char hardware[isd::kHardwareInfoSize] = {};
    alignas(4) unsigned char station[isd::kStationConfigSize] = {};
    alignas(4) unsigned char block[isd::kDataBlockSize] = {};
    isd.getTrackerConfig(handle, tracker, 0);
    isd.getSystemHardwareInfo(handle, hardware);
    for (int32_t s = 0; s <= isd::kMaxStations + 1; ++s) {
        if (isd.getStationConfig(handle, station, s, 0) != 0) {
            isd.setStationConfig(handle, station, s, 0);
        }
    }
    for (int sample = 0; sample < 4; ++sample) isd.getData(handle, block);
    isd.sendScript(handle, "MCe\r");
    isd.resetHeading(handle, 1);
    if (isd.closeTracker(handle) != 1) fail("the unit could not be closed", handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    static simtest::SimulatorHandle loaded = simtest::loadSimulator();
    if (!loaded.isLoaded()) {
        std::fprintf(stderr, "SimScenarioFuzzer: %s\n", loaded.error().c_str());
        std::abort();
    }
    simulator = &loaded;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The simulator reads C strings: the text ends at the first NUL for both readers.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    isdsim::Scenario scenario;
    std::string error;
    const bool parsed = isdsim::parseScenario(text, scenario, error);
    if (!parsed) {
        if (error.compare(0, 5, "line ") != 0) fail("a refusal that names no line", 0);
        return 0;
    }
    if (!scenario.journalPath.empty()) return 0;
    // A replay line names a recording that the simulator then reads; the recording reader
    // has a fuzz target of its own, so such a scenario is only parsed here too.
    if (!scenario.replayPath.empty()) return 0;
    // A survey line names a points file that the simulator reads only when it loads the
    // scenario (the parse keeps the name): such a scenario is only parsed as well.
    for (const isdsim::StationScenario& station : scenario.stations) {
        if (!station.survey.pointsPath.empty()) return 0;
    }

    simulator->reset();
    std::string simError;
    // The module's reader is the same code; it must agree.
    if (!simulator->loadScenario(text, &simError)) fail("the simulator refused it", 0);
    runUnit(simulator->vendor());
    return 0;
}
