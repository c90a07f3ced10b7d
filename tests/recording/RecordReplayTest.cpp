// Record and replay through the modules, as a host meets them: the device (driver and
// forwarders linked in, its waits hooked) runs once straight against the simulator, once
// with the recorder in front of the simulator, and once against the simulator replaying
// that recording. Every message, every record (time stamps aside) and every change mask of
// every cycle must be the same in all three runs, for units with wands, faults and a
// heading reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/PluginEntry.h"
#include "driver/vendor/VendorLibrary.h"
#include "frame/CBase.h"
#include "platform/Platform.h"
#include "recording/RecordingReader.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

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

// What the forwarders load under the vendor's name: the module at this path.
std::string vendorPath;
platform::LibraryHandle loadChosen(const char*) {
    return platform::loadLibrary(vendorPath.c_str());
}
const isd::LoaderCalls kChosenLoader{&loadChosen, &platform::findSymbol, &platform::freeLibrary};

struct DeviceRun {
    std::vector<std::string> output;
    std::vector<uint32_t> masks;                      // tracker and controller mask per cycle
    std::vector<std::vector<unsigned char>> records;  // every record after every cycle
};

// The record's bytes without its time stamp (seconds, microseconds) and clock reading.
template <typename Record>
std::vector<unsigned char> withoutTime(Record record) {
    record.seconds = 0;
    record.microseconds = 0;
    std::memset(&record.clock, 0, sizeof record.clock);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof record);
}

DeviceRun runDevice(const std::vector<std::string>& lines, int cycles) {
    DeviceRun run;
    testhost::ConfigTable config("recorded");
    for (const std::string& line : lines) config.add(line);
    testhost::Host host(0, 0);
    CMessageH printer = testhost::quietPrinter("host");
    testhost::SleepCounter sleeps;
    testhost::OutputCapture capture;
    CBase* device = createDev(config.get(), &printer);
    if (device == nullptr) {
        ADD_FAILURE() << "no device";
        return run;
    }
    DeviceInitInfo info = host.info();
    const int32_t initResult = device->init(&info);
    const int32_t configureResult = initResult == 1 ? device->configure() : 0;
    if (configureResult != 0) {
        for (int c = 0; c < cycles; ++c) {
            run.masks.push_back(0);
            run.masks.push_back(0);
            if (device->recvData(host.masks, 0) != 1) ADD_FAILURE() << "cycle " << c;
            run.masks[run.masks.size() - 2] = host.masks[0];
            run.masks.back() = host.masks[1];
            for (uint32_t n = 1; n <= host.trackers.count(); ++n) {
                run.records.push_back(withoutTime(host.trackers.traRecord(n)));
            }
            for (uint32_t n = 1; n <= host.controllers.count(); ++n) {
                run.records.push_back(withoutTime(host.controllers.conRecord(n)));
            }
        }
    }
    if (initResult == 1) device->stop();
    deleteDev(device);
    run.output = capture.lines();
    run.output.push_back("init " + std::to_string(initResult) + ", configure " +
                         std::to_string(configureResult));
    return run;
}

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
    void SetUp() override {
        ASSERT_TRUE(sim().isLoaded()) << sim().error();
        ASSERT_TRUE(isd::setLoaderCalls(&kChosenLoader));
    }
    void TearDown() override {
        isd::unloadVendorLibrary();
        isd::setLoaderCalls(nullptr);
    }
};

TEST_P(RecordReplay, GivesTheSameMessagesRecordsAndMasksAsTheUnit) {
    const Unit& unit = GetParam();
    const std::string recordingPath =
        std::string(TRACK_RECORDING_WORK) + "/" + unit.name + ".isdrec";
    std::remove(recordingPath.c_str());
    // The recorder reads these at its first open; no configuration file is involved.
    platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG",
                                     (recordingPath + ".no-such.cfg").c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", sim().path().c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", recordingPath.c_str());

    sim().reset();
    ASSERT_TRUE(sim().loadScenario(unit.scenario));
    vendorPath = sim().path();
    const DeviceRun direct = runDevice(unit.config, unit.cycles);
    isd::unloadVendorLibrary();

    sim().reset();
    ASSERT_TRUE(sim().loadScenario(unit.scenario));
    vendorPath = TRACK_RECORDER_PATH;
    const DeviceRun recorded = runDevice(unit.config, unit.cycles);
    isd::unloadVendorLibrary();

    std::string error;
    sim().reset();
    ASSERT_TRUE(sim().loadScenarioFile(recordingPath, &error)) << error;
    vendorPath = sim().path();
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
    platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG",
                                     (recordingPath + ".no-such.cfg").c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", sim().path().c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", recordingPath.c_str());
    ASSERT_TRUE(isd::setLoaderCalls(&kChosenLoader));
    sim().reset();
    ASSERT_TRUE(sim().loadScenario(kUnits[0].scenario));
    vendorPath = TRACK_RECORDER_PATH;
    runDevice(kUnits[0].config, 5);
    isd::unloadVendorLibrary();
    isd::setLoaderCalls(nullptr);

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
