// 32-bit Windows: the recorder in front of a vendor library built stdcall, under the names
// the compiler decorates them with, forwards every call as the plug-in's own forwarders do:
// the device's run through the recorder is the same as straight against that library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "recording/RecordingReader.h"
#include "tests/recording/DeviceRun.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"

namespace {

TEST(RecorderConvention, ForwardsToAStdcallLibraryWithDecoratedNames) {
    const simtest::SimulatorHandle sim = simtest::loadSimulatorControl(TRACK_SIM_DECORATED_PATH);
    ASSERT_TRUE(sim.isLoaded()) << sim.error();
    const std::string recordingPath = std::string(TRACK_RECORDING_WORK) + "/stdcall.isdrec";
    std::remove(recordingPath.c_str());
    rectest::recordInto(recordingPath, sim.path());
    const char* scenario =
        "type 1\nmodel 3\nstations 2\nactive 1 2\nmotion 1 20 0.1 0.1 0.1 10 10 10\nwand 2\n";
    const std::vector<std::string> config = {"wands 0 1 0 0 0 0 0 0"};

    sim.reset();
    ASSERT_TRUE(sim.loadScenario(scenario));
    rectest::loadVendorFrom(sim.path().c_str());
    const rectest::DeviceRun direct = rectest::runDevice(config, 30);
    sim.reset();
    ASSERT_TRUE(sim.loadScenario(scenario));
    rectest::loadVendorFrom(TRACK_RECORDER_PATH);
    const rectest::DeviceRun recorded = rectest::runDevice(config, 30);
    rectest::loadVendorFrom(nullptr);

    ASSERT_EQ(direct.masks.size(), 60u) << testhost::oneLine(direct.output.back());
    EXPECT_EQ(recorded.output, direct.output);
    EXPECT_EQ(recorded.masks, direct.masks);
    EXPECT_TRUE(recorded.records == direct.records);
    recording::Recording read;
    std::string error;
    ASSERT_TRUE(recording::readRecordingFile(recordingPath, read, error)) << error;
    int blocks = 0;
    for (const recording::Entry& entry : read.entries) blocks += entry.kind == recording::kGetData;
    EXPECT_EQ(blocks, 30);
}

}  // namespace
