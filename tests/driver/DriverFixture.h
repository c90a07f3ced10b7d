// The fixture of the driver tests: one device driven as a host drives it, through
// createDev and the operations of CBase, against the simulated unit, with every wait
// recorded instead of spent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/PluginEntry.h"
#include "frame/CBase.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

namespace drivertest {

using testhost::ConfigTable;
using testhost::Host;
using testhost::linesContaining;
using testhost::oneLine;
using testhost::OutputCapture;
using testhost::quietPrinter;
using testhost::SleepRecorder;

// Paths of the calibration libraries built for these tests, as the test can open them.
std::string calibProbePath();
std::string calibInitOnlyPath();

class DriverTest : public ::testing::Test {
public:
    // The simulator module, loaded once per test executable.
    static const simtest::SimulatorHandle& sim();

protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The unit that the device's ISD_OpenTracker will open.
    void useUnit(const std::string& scenario);

    // createDev with the table and the host printer (null: none); output kept in output.
    CBase* create(const CMessageH* hostPrinter);
    // create with the host printer, then init with the host's record; init's result.
    int32_t createAndInit();

    // Each runs one operation with standard output captured into output.
    int32_t init();
    int32_t cycle();
    int32_t configure();
    bool stop();
    bool printInfo();

    // The journal lines of the simulator that begin with prefix.
    std::vector<std::string> calls(const std::string& prefix) const;
    // The lines of output that begin with the host printer's prefix for level, with the
    // prefix removed (such as "VADizav: Init info is empty." for "ERROR").
    std::vector<std::string> messages(const std::string& level) const;
    // Record n of the host's tracker or controller storage.
    TraData& traRecord(uint32_t n) { return host.trackers.traRecord(n); }
    ConData& conRecord(uint32_t n) { return host.controllers.conRecord(n); }

    ConfigTable config;
    Host host;
    SleepRecorder sleeps;
    CMessageH hostPrinter = quietPrinter("host");
    CBase* device = nullptr;
    std::vector<std::string> output;  // of the last operation run through the helpers
};

// Decoded words of the shared records.
int32_t word(uint32_t networkWord);
// The four bytes of a change mask as they lie in memory.
std::vector<int> maskBytes(uint32_t mask);

}  // namespace drivertest
