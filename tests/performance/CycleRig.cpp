/*
 * Brings one simulated device up, runs its data cycles and takes it down again. The scenario text
 * and the option lines describe the same eight stations. Both start calls end in bringUp, which
 * installs the vendor road, fills the option table, then creates, inits and configures the device.
 * A step that fails leaves its reason in why, and shutDown later undoes whatever was already made.
 * cycle calls through dev unchecked, so it needs a start that returned true.
 */
#include "tests/performance/CycleRig.h"

#include <iostream>
#include <sstream>

#include "driver/PluginEntry.h"
#include "tests/support/SimulatorHandle.h"

namespace perf {

namespace {

constexpr int kStations = 8;

// Loaded once and kept, so that the forwarders' load by bare name finds this module.
const simtest::SimulatorHandle& simulator() {
    // Never deleted, so no destructor runs on the handle at exit. A failed load is kept as well:
    // later starts see it and do not load again.
    static const simtest::SimulatorHandle* const loaded =
        new simtest::SimulatorHandle(simtest::loadSimulator());
    return *loaded;
}

// Sends standard output into a string while it lives.
class OutputSink {
public:
    OutputSink() : saved(std::cout.rdbuf(text.rdbuf())) {}
    // Runs before text is destroyed, so std::cout is never left with a dead buffer.
    ~OutputSink() { std::cout.rdbuf(saved); }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    std::string str() const { return text.str(); }

private:
    // Must stay declared before saved: members are initialised in this order, and saved's
    // initialiser already hands out text's buffer.
    std::ostringstream text;
    std::streambuf* saved;
};

}  // namespace

std::string unitScenario(Motion motion) {
    std::ostringstream text;
    text << "type 1\nmodel 3\nstations 8\nactive 1 2 3 4 5 6 7 8\n";
    // Station 2, for example, gets "pose 2 0.5 1.5 -0.4 20 5 -3".
    for (int s = 1; s <= kStations; ++s) {
        // Stations spread over a room, each turned its own way.
        text << "pose " << s << ' ' << 0.25 * s << " 1.5 " << -0.2 * s << ' ' << 10 * s
             << " 5 -3\n";
        if (motion == Motion::moving) {
            // A period of 97 samples moves every component each sample; the analog values
            // alternate between 0 and 255 and button 1 between pressed and released.
            text << "motion " << s << " 97 0.3 0.2 0.25 40 20 15\n";
            text << "sweep " << s << " 2\n";
            text << "press " << s << " 1 2 1\n";
        } else {
            text << "buttons " << s << " 1 0 0 1 0 0 0 0\n";
            text << "analog " << s << " 100 200\n";
        }
    }
    return text.str();
}

std::vector<std::string> deviceOptions(const std::string& calibPath) {
    std::vector<std::string> lines = {
        "wands 1 1 1 1 1 1 1 1",
        "transmitteroffset 0 6 0 feet",
        "transmitterrotation 0 1 0 90",
    };
    for (int s = 1; s <= kStations; ++s) {
        lines.push_back("sensoroffset " + std::to_string(s) + " 0 0 -10 cm");
        lines.push_back("sensorrotation " + std::to_string(s) + " 1 0 0 15");
    }
    lines.push_back("calib " + calibPath + " scale=1.01 offset=0,0.1,0 angles=0,0,1");
    return lines;
}

CycleRig::CycleRig(int32_t debugLevel) : hostPrinter(quietPrinter("host", debugLevel)) {}

CycleRig::~CycleRig() { shutDown(); }

bool CycleRig::start(Motion motion, const std::vector<std::string>& options) {
    const simtest::SimulatorHandle& sim = simulator();
    if (!sim.isLoaded()) {
        why = sim.error();
        return false;
    }
    // The one simulator serves every rig in the process, so it is reset before this rig's scenario
    // is loaded.
    sim.reset();
    std::string error;
    if (!sim.loadScenario(unitScenario(motion), &error)) {
        why = "the simulator refused the scenario: " + error;
        return false;
    }
    return bringUp(testhost::StandInUnit::simulator, options);
}

bool CycleRig::startOnSyntheticUnit(const std::vector<std::string>& options) {
    return bringUp(testhost::StandInUnit::synthetic, options);
}

bool CycleRig::bringUp(testhost::StandInUnit unit, const std::vector<std::string>& options) {
    if (!hostSide.trackers.ready() || !hostSide.controllers.ready()) {
        why = "the platform layer made no mutex for a host storage";
        return false;
    }
    if (!testhost::installVendorRoad(unit)) {
        why = "the vendor library is still loaded; the forwarders' loader cannot be replaced";
        return false;
    }
    // Set only after the install succeeded, so shutDown removes the road even when a later step
    // fails, but not one this rig did not install.
    roadInstalled = true;

    table.reset(new OptionTable());
    for (const std::string& line : options) {
        if (!table->add(line)) {
            why = "the host's option table is full at: " + line;
            return false;
        }
    }

    OutputSink sink;
    dev = createDev(table->get(), &hostPrinter);
    if (dev == nullptr) {
        why = "createDev gave no device";
        return false;
    }
    DeviceInitInfo info = hostSide.info();
    const int32_t initResult = dev->init(&info);
    // configure runs only after init returned 1. The 0 put in its place is not reported as a
    // configure failure, because initResult is checked first.
    const int32_t configureResult = initResult == 1 ? dev->configure() : 0;
    output = sink.str();
    if (initResult != 1) {
        why = "init failed:\n" + output;
        return false;
    }
    if (configureResult == 0) {
        why = "configure failed:\n" + output;
        return false;
    }
    return true;
}

int32_t CycleRig::cycle() { return dev->recvData(hostSide.masks, 0); }

void CycleRig::shutDown() {
    // The device goes before the road, since it reaches the unit through it. A device whose init
    // failed is stopped and deleted here too. Clearing dev and roadInstalled makes a second call
    // do nothing.
    if (dev != nullptr) {
        OutputSink sink;
        dev->stop();
        deleteDev(dev);
        dev = nullptr;
    }
    if (roadInstalled) {
        testhost::removeVendorRoad();
        roadInstalled = false;
    }
}

}  // namespace perf
