// Fuzz target: the whole life of a device on a host configuration table made from fuzz
// bytes, against the simulated unit: createDev, init, and after a successful init
// configure, start, data cycles (the last one with the host's enable word 0), printInfo and
// stop; then deleteDev. Beside the sanitizers' findings it stops on a result outside the
// documented ones and on a unit left open after deleteDev (a leaked handle).
//
// Input: the first byte chooses the run, the rest is the table (fuzz/FuzzConfigTable.h).
//   bits 0-2, 7  the simulated unit (kUnits, bit 7 choosing the second eight)
//   bit 3     the host printer's DEBUG output on
//   bit 4     no host printer: the device makes its own
//   bit 5     the host's storages hold 30 records already, so the device's may not fit
//   bit 6     init is handed no DeviceInitInfo
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/PluginEntry.h"
#include "frame/CBase.h"
#include "fuzz/FuzzConfigTable.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Platform.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/TestHost.h"

namespace {

// The units the device meets: every discovery path and the faults that init, configure,
// the cycle and stop run into.
const char* const kUnits[16] = {
    // An IS-900 with a still head tracker and a moving wand.
    "type 1\nmodel 3\nstations 4\nactive 1 2\npose 1 0 0 1.7 0 0 0\n"
    "motion 2 50 0.3 0.2 0.1 60 20 15\nwand 2\n",
    // An IS-600 with all eight stations active, pressing buttons and sweeping analogs.
    "type 1\nmodel 2\nstations 8\nactive 1 2 3 4 5 6 7 8\nmotion 1 7 1 1 1 90 45 30\n"
    "wand 3\nanalog 4 -300 900\nbuttons 5 1 0 1 0 1 0 1 0\nevery 6 2\n",
    // An InertiaCube2: station 1 only.
    "type 1\nmodel 8\nstations 1\nactive 1\nmotion 1 9 0 0 0 90 20 10\n",
    // An InterTrax2.
    "type 2\nmodel 5\nstations 1\nactive 1\nmotion 1 5 0 0 0 45 15 5\n",
    // Station writes, the second script and the heading reset fail.
    "type 1\nmodel 3\nstations 4\nactive 1 2\nfault setstation 2\nfault script 2\n"
    "fault heading\nwand 2\n",
    // More stations reported than the records hold.
    "type 1\nmodel 3\nstations 12\nactive 1 8\nwand 8\n",
    // No active station.
    "type 1\nmodel 3\nstations 4\nactive none\n",
    // Station 3 cannot be read, and station 1 never delivers.
    "type 1\nmodel 1\nstations 4\nactive 1 2 3\nfault getstation 3\nfault newdata 1\n",
    // Each step of the opening fails once.
    "fault open\n",
    "fault trackerconfig\n",
    "fault trackerconfig invalid\n",
    "fault hardwareinfo\n",
    "fault hardwareinfo invalid\n",
    // An InertiaCube2 Pro whose station cannot be read.
    "type 1\nmodel 9\nstations 1\nactive 1\nfault getstation 1\n",
    // An InertiaCube2 Pro, and an IS-1200 with a wand on every station.
    "type 1\nmodel 9\nstations 1\nactive 1\nmotion 1 3 0 0 0 10 10 10\n",
    "type 1\nmodel 10\nstations 8\nactive 1 2 3 4 5 6 7 8\nwand 1\nwand 2\nwand 3\n",
};

const simtest::SimulatorHandle* simulator = nullptr;
// The unit whose scenario the simulator holds; kUnitCount: none yet.
constexpr uint32_t kUnitCount = sizeof kUnits / sizeof kUnits[0];
uint32_t loadedUnit = kUnitCount;

[[noreturn]] void fail(const char* what, long value) {
    std::fprintf(stderr, "DriverInitFuzzer: %s (%ld)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    static simtest::SimulatorHandle loaded = simtest::loadSimulator();
    if (!loaded.isLoaded()) {
        std::fprintf(stderr, "DriverInitFuzzer: %s\n", loaded.error().c_str());
        std::abort();
    }
    simulator = &loaded;
    // libFuzzer reads the coverage counters of every instrumented module it has seen, so
    // none may be unloaded: this reference keeps the example calibration library loaded
    // when a device's adapter releases it.
    if (platform::loadLibrary(TRACK_FUZZ_CALIB_EXAMPLE) == nullptr) {
        std::fprintf(stderr, "DriverInitFuzzer: %s\n", platform::lastErrorText().c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t run = data[0];
    const uint32_t unit = (run & 7u) | ((run & 128u) != 0 ? 8u : 0u);
    // Every open makes a fresh unit from the scenario, so the scenario is read again only
    // when the input chooses another unit. Only the handles differ from a run on a reset
    // simulator (they count on), and the device reads nothing from them but their sign.
    if (unit != loadedUnit) {
        simulator->reset();
        std::string error;
        if (!simulator->loadScenario(kUnits[unit], &error)) fail(error.c_str(), unit);
        loadedUnit = unit;
    }

    fuzz::FuzzConfigTable table(data + 1, size - 1);
    table.confineCalibrationLibraries(TRACK_FUZZ_CALIB_EXAMPLE);
    testhost::Host host((run & 32) != 0 ? 30 : 0, 0);
    CMessageH printer = testhost::quietPrinter("host", (run & 8) != 0 ? 1 : 0);

    CBase* device = createDev(table.get(), (run & 16) != 0 ? nullptr : &printer);
    if (device == nullptr) fail("createDev gave no device", 0);
    DeviceInitInfo info = host.info();
    const int32_t initResult = device->init((run & 64) != 0 ? nullptr : &info);
    if (initResult == 1) {
        const int32_t configured = device->configure();
        if (configured < 0 || configured > 2) fail("configure gave", configured);
        device->start();
        for (int cycle = 0; cycle < 3; ++cycle) {
            const int32_t received = device->recvData(host.masks, 0);
            if (received != 1 && received != -1) fail("recvData gave", received);
        }
        host.dataEnabled = 0;
        if (device->recvData(host.masks, 0) != -1) fail("recvData ran while disabled", 0);
        device->printInfo();
        device->stop();
    } else if (initResult == -1) {
        device->printInfo();
    } else {
        fail("init gave", initResult);
    }
    deleteDev(device);
    const int32_t open = simulator->control().openCount();
    if (open != 0) fail("units left open after deleteDev", open);
    // The journal of this input's calls goes with it: what the input allocated is freed
    // within it, so libFuzzer's leak check does not take the journal for a leak and run the
    // input a second time.
    simulator->control().clearJournal();
    return 0;
}
