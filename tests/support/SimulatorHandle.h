// Test support: loads the built tracker-unit simulator (sim/) by its path and reaches its
// control interface (sim/SimControl.h) and its vendor entry points (driver/unitclient/IsdApi.h).
//
// Typical use in a test of the driver:
//
//     simtest::SimulatorHandle sim = simtest::loadSimulator();
//     ASSERT_TRUE(sim.isLoaded()) << sim.error();
//     sim.reset();
//     ASSERT_TRUE(sim.loadScenario("type 1\nmodel 8\nstations 1\nactive 1\n"));
//     ... run the code under test, whose ISD_ forwarders load the vendor library by bare
//         name and so reach this already-loaded module ...
//     EXPECT_EQ(sim.journalLinesStartingWith("ISD_SendScript").size(), 2u);
//
// Loading by path first matters: the forwarders load "libisense.so" / "isense.dll" by bare
// name, and the system hands back the module already loaded under that name (on Linux the
// simulator's soname is the vendor file name). The simulator's own state lives in the
// module, so call reset() at the start of each test.
#pragma once

#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "platform/Platform.h"
#include "sim/SimControl.h"

namespace simtest {

// The control functions of the simulator, resolved from the loaded module.
struct SimulatorControl {
    isdsim::LoadScenarioTextFn loadScenarioText = nullptr;
    isdsim::LoadScenarioFileFn loadScenarioFile = nullptr;
    isdsim::ResetFn reset = nullptr;
    isdsim::OpenCountFn openCount = nullptr;
    isdsim::JournalLineCountFn journalLineCount = nullptr;
    isdsim::JournalLineFn journalLine = nullptr;
    isdsim::ClearJournalFn clearJournal = nullptr;
    isdsim::SetPoseFn setPose = nullptr;
    isdsim::SetButtonsFn setButtons = nullptr;
    isdsim::SetAnalogFn setAnalog = nullptr;
    isdsim::HoldStationFn holdStation = nullptr;
    isdsim::AdvanceFn advance = nullptr;
    isdsim::StationConfigWordFn stationConfigWord = nullptr;
};

// The simulator's own ISD_ entry points, resolved from the module directly (not through
// the forwarders), for tests of the simulator itself.
struct VendorEntryPoints {
#define ISD_SIMULATOR_ENTRY(Name, method, forward, parameters, arguments) \
    isd::Name##Fn method = nullptr;
    ISD_ENTRY_POINTS(ISD_SIMULATOR_ENTRY)
#undef ISD_SIMULATOR_ENTRY
};

// One reference to the loaded simulator module (move-only). The module stays loaded while
// any reference, or the forwarders' own load, holds it.
class SimulatorHandle {
public:
    SimulatorHandle() = default;
    ~SimulatorHandle();
    SimulatorHandle(SimulatorHandle&& other) noexcept;
    SimulatorHandle& operator=(SimulatorHandle&& other) noexcept;
    SimulatorHandle(const SimulatorHandle&) = delete;
    SimulatorHandle& operator=(const SimulatorHandle&) = delete;

    // True when the module was loaded and every function asked for was found.
    bool isLoaded() const { return library != nullptr; }
    // Why loading failed (path and system error, or the first missing function).
    const std::string& error() const { return failure; }
    // The path the module was loaded from.
    const std::string& path() const { return modulePath; }

    const SimulatorControl& control() const { return controlFunctions; }
    const VendorEntryPoints& vendor() const { return vendorFunctions; }
    // Any export of the module, or null.
    void* symbol(const char* name) const;

    // Conveniences over control(); all require isLoaded().
    void reset() const;
    // Loads a scenario from text; on failure the simulator's message goes to *error.
    bool loadScenario(const std::string& text, std::string* error = nullptr) const;
    bool loadScenarioFile(const std::string& path, std::string* error = nullptr) const;
    std::vector<std::string> journal() const;
    // The journal lines that begin with prefix (such as "ISD_SetStationConfig").
    std::vector<std::string> journalLinesStartingWith(const std::string& prefix) const;
    void clearJournal() const;

private:
    friend SimulatorHandle loadSimulator(const std::string& path);
    friend SimulatorHandle loadSimulatorControl(const std::string& path);
    static SimulatorHandle load(const std::string& path, bool withVendorEntryPoints);
    platform::LibraryHandle library = nullptr;
    std::string failure;
    std::string modulePath;
    SimulatorControl controlFunctions;
    VendorEntryPoints vendorFunctions;
};

// The path of the simulator built with these tests, in the form the running test can open
// (a Z: drive path under Wine).
std::string simulatorPath();

// Loads the simulator from simulatorPath(), or from the given path.
SimulatorHandle loadSimulator();
SimulatorHandle loadSimulator(const std::string& path);

// Loads a simulator module that exports its vendor entry points under other names or
// another calling convention (the test builds of tests/sim): only its control interface is
// resolved, and vendor() stays empty.
SimulatorHandle loadSimulatorControl(const std::string& path);

}  // namespace simtest
