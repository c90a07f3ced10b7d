// trackhost's run with the simulator it loads from the sim folder beside itself: this test
// executable is built into a folder of its own, with the built simulator copied into its
// sim folder (tests/trackhost/CMakeLists.txt), so that the scenario the simulator refuses
// reaches the run's exit status. The run without a simulator beside it is HostRunTest's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/Platform.h"
#include "trackhost/HostOptions.h"
#include "trackhost/HostRun.h"

#ifndef SCRIPTED_PLUGIN_PATH
#error "The build defines SCRIPTED_PLUGIN_PATH, the scripted test plug-in."
#endif
#ifndef TRACK_E2E_CASES
#error "The build defines TRACK_E2E_CASES, the folder of the end-to-end cases."
#endif

namespace {

struct SimulatorCase {
    const char* name;
    std::string scenario;   // the scenario file's text; empty: the recording below
    std::string recording;  // a recording file to name as the scenario
    int status;
    std::string error;  // the run's ERROR line with the scenario's path as <SCENARIO>; or none
};

void PrintTo(const SimulatorCase& c, std::ostream* out) { *out << c.name; }

class HostRunSimulator : public testing::TestWithParam<SimulatorCase> {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 (std::string("trackhost-sim-") + GetParam().name + "-" +
                  std::to_string(platform::monotonicMicroseconds()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_P(HostRunSimulator, ScenarioDecidesTheExitStatus) {
    const SimulatorCase& c = GetParam();
    const std::string configPath = (folder / "run.cfg").string();
    std::ofstream(configPath, std::ios::binary) << "scripted\nrecords 1 0\n";
    std::string scenarioPath = c.recording;
    if (scenarioPath.empty()) {
        scenarioPath = (folder / "unit.txt").string();
        std::ofstream(scenarioPath, std::ios::binary) << c.scenario;
    }

    HostOptions options;
    options.configPath = configPath;
    options.pluginPath = SCRIPTED_PLUGIN_PATH;
    options.simulator = true;
    options.scenario = scenarioPath;
    options.cycles = 2;
    options.format = RecordFormat::none;
    options.formatGiven = true;
    options.printer.showDate = options.printer.showTime = options.printer.showThreadId = false;
    testing::internal::CaptureStdout();
    const int status = runHost(options);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status, c.status) << output;
    std::string errors;
    const std::regex errorLine("^trackhost: ERROR: .*$", std::regex::multiline);
    for (std::sregex_iterator i(output.begin(), output.end(), errorLine), end; i != end; ++i) {
        errors += i->str() + "\n";
    }
    std::string expected;
    if (!c.error.empty()) {
        expected = "trackhost: ERROR: " +
                   std::regex_replace(c.error, std::regex("<SCENARIO>"), scenarioPath) + "\n";
    }
    EXPECT_EQ(errors, expected) << output;
    if (c.status == exitSuccess) {
        EXPECT_NE(output.find("vendor library: the simulator "), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, HostRunSimulator,
    testing::Values(
        SimulatorCase{"ScenarioRefused", "type 1\nmodle 3\n", "", exitFileRefused,
                      "the scenario is refused: <SCENARIO>: line 2: unknown keyword \"modle\""},
        SimulatorCase{"RecordingRefused", "", std::string(TRACK_E2E_CASES) + "/cut-short.isdrec",
                      exitFileRefused,
                      "the scenario is refused: <SCENARIO>: byte 4247: the frame is cut short "
                      "(733 of 1840 bytes)"},
        SimulatorCase{"ScenarioAccepted", "type 1\nmodel 8\nstations 1\nactive 1\n", "",
                      exitSuccess, ""}),
    [](const testing::TestParamInfo<SimulatorCase>& info) { return std::string(info.param.name); });

}  // namespace
