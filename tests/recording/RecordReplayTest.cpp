// Record and replay through the modules, as a host meets them: the device (driver and
// forwarders linked in, its waits hooked) runs once straight against the simulator, once
// with the recorder in front of the simulator, and once against the simulator replaying
// that recording. Every message, every record (time stamps aside) and every change mask of
// every cycle must be the same in all three runs, for units with wands, faults and a
// heading reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recording/RecordingReader.h"
#include "tests/recording/DeviceRun.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"

#ifndef TRACK_RECORDER_PATH
#error "the build names the recorder module"
#endif
#ifndef TRACK_RECORDING_WORK
#error "the build names a folder for the recordings"
#endif

namespace {

const simtest::SimulatorHandle& sim() {
    static const simtest::SimulatorHandle loaded = simtest::loadSimulator();
    return loaded;
}

using rectest::DeviceRun;
using rectest::loadVendorFrom;
using rectest::runDevice;

struct Unit {
    const char* name;
    const char* scenario;
    std::vector<std::string> config;
    int cycles;
};

const Unit kUnits[] = {
    {"InertiaCube2WithWandHeadingResetAndFailingScript",
     "type 1\nmodel 8\nstations 1\nactive 1\npose 1 0.1 0.2 1.5 30 5 0\n"
     "motion 1 40 0.2 0.1 0.05 80 10 5\nwand 1\nevery 1 2\nfault script 1\n",
     {"reset on", "wands 1 0 0 0 0 0 0 0"},
     120},
    {"Is900WithTwoWandsAStationWithoutDataAndFailingScript",
     "type 1\nmodel 3\nstations 4\nactive 1 2 3\npose 1 0 0 1 0 0 0\n"
     "motion 1 30 0.1 0.1 0.1 20 20 20\nwand 1\npose 2 0.5 0.5 1 10 0 0\n"
     "motion 2 25 0.3 0.1 0.1 45 5 5\nwand 2\nbuttons 2 1 0 1 0 0 0 0 1\n"
     "every 1 3\nevery 2 3\nfault newdata 3\nfault script 3\n",
     {"wands 1 1 0 0 0 0 0 0", "port 0"},
     90},
};

class RecordReplay : public ::testing::TestWithParam<Unit> {
protected:
    void SetUp() override { ASSERT_TRUE(sim().isLoaded()) << sim().error(); }
    void TearDown() override { loadVendorFrom(nullptr); }
};

TEST_P(RecordReplay, GivesTheSameMessagesRecordsAndMasksAsTheUnit) {
    const Unit& unit = GetParam();
    const std::string recordingPath =
        std::string(TRACK_RECORDING_WORK) + "/" + unit.name + ".isdrec";
    std::remove(recordingPath.c_str());
    rectest::recordInto(recordingPath, sim().path());

    sim().reset();
    ASSERT_TRUE(sim().loadScenario(unit.scenario));
    loadVendorFrom(sim().path().c_str());
    const DeviceRun direct = runDevice(unit.config, unit.cycles);

    sim().reset();
    ASSERT_TRUE(sim().loadScenario(unit.scenario));
    loadVendorFrom(TRACK_RECORDER_PATH);
    const DeviceRun recorded = runDevice(unit.config, unit.cycles);

    std::string error;
    sim().reset();
    ASSERT_TRUE(sim().loadScenarioFile(recordingPath, &error)) << error;
    loadVendorFrom(sim().path().c_str());
    const DeviceRun replayed = runDevice(unit.config, unit.cycles);

    ASSERT_EQ(direct.masks.size(), 2u * unit.cycles) << testhost::oneLine(direct.output.back());
    EXPECT_EQ(recorded.output, direct.output) << "the recorder showed itself";
    EXPECT_EQ(recorded.masks, direct.masks);
    EXPECT_TRUE(recorded.records == direct.records);
    EXPECT_EQ(replayed.output, recorded.output);
    EXPECT_EQ(replayed.masks, recorded.masks);
    EXPECT_TRUE(replayed.records == recorded.records);

    // The run must have had something to show: changes and cycles without them, and the
    // failing script is in the recording with its result.
    int changed = 0;
    for (std::size_t i = 0; i < direct.masks.size(); i += 2) changed += direct.masks[i] != 0;
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, unit.cycles);
    recording::Recording read;
    ASSERT_TRUE(recording::readRecordingFile(recordingPath, read, error)) << error;
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.dropped, 0u);
    int failedScripts = 0;
    for (const recording::Entry& entry : read.entries) {
        failedScripts += entry.kind == recording::kSendScript && entry.result == 0;
    }
    EXPECT_EQ(failedScripts, 1);
}

INSTANTIATE_TEST_SUITE_P(Recorder, RecordReplay, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordReplayUnit, TheInertiaCubeRunResetsItsHeadingThroughTheRecorder) {
    // The first unit above must include a heading reset, or it would not test one.
    const std::string recordingPath = std::string(TRACK_RECORDING_WORK) + "/heading.isdrec";
    std::remove(recordingPath.c_str());
    ASSERT_TRUE(sim().isLoaded()) << sim().error();
    rectest::recordInto(recordingPath, sim().path());
    sim().reset();
    ASSERT_TRUE(sim().loadScenario(kUnits[0].scenario));
    loadVendorFrom(TRACK_RECORDER_PATH);
    runDevice(kUnits[0].config, 5);
    loadVendorFrom(nullptr);

    recording::Recording read;
    std::string error;
    ASSERT_TRUE(recording::readRecordingFile(recordingPath, read, error)) << error;
    int resets = 0;
    for (const recording::Entry& entry : read.entries) {
        if (entry.kind != recording::kResetHeading) continue;
        ++resets;
        EXPECT_EQ(entry.result, 1);
        EXPECT_EQ(entry.arguments.at(1), 1) << "station 1";
    }
    EXPECT_EQ(resets, 1);
}

}  // namespace
