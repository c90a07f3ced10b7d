// The size of a long recording: one hour of an eight-station unit, every station moving and
// carrying a wand, at 100 data cycles a second, recorded through the recorder module with
// the device's waits hooked (so the hour takes seconds). It must stay within 150 MB; the
// figure is printed and kept as a test property for docs/recording.md.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "driver/PluginEntry.h"
#include "driver/unitclient/VendorLibrary.h"
#include "frame/CBase.h"
#include "platform/Platform.h"
#include "recording/RecordingReader.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

namespace {

std::string recorderPath = TRACK_RECORDER_PATH;
platform::LibraryHandle loadRecorder(const char*) {
    return platform::loadLibrary(recorderPath.c_str());
}
const isd::LoaderCalls kRecorderLoader{&loadRecorder, &platform::findSymbol,
                                       &platform::freeLibrary};

// Eight stations, each on a path of its own with a wand's buttons and sweeping analog values.
std::string eightMovingWands() {
    std::string text = "type 1\nmodel 3\nstations 8\nactive 1 2 3 4 5 6 7 8\n";
    for (int s = 1; s <= 8; ++s) {
        const std::string n = std::to_string(s);
        text += "pose " + n + " 0." + n + " 1." + n + " -0." + n + " " + std::to_string(10 * s) +
                " 5 0\n";
        text += "motion " + n + " " + std::to_string(397 + 31 * s) + " 0.3 0.2 0.25 60 20 " +
                std::to_string(5 + s) + "\n";
        text += "wand " + n + "\n";
    }
    return text;
}

constexpr uint64_t kPace = 150;  // times real time

TEST(RecordingSize, AnHourOfEightMovingWandsAt100HzFitsIn150MB) {
    const uint64_t cycles = 3600 * 100;
    const std::string path = std::string(TRACK_RECORDING_WORK) + "/hour.isdrec";
    std::remove(path.c_str());
    const simtest::SimulatorHandle sim = simtest::loadSimulator();
    ASSERT_TRUE(sim.isLoaded()) << sim.error();
    sim.reset();
    ASSERT_TRUE(sim.loadScenario(eightMovingWands()));
    platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG", (path + ".no-such.cfg").c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", sim.path().c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", path.c_str());
    ASSERT_TRUE(isd::setLoaderCalls(&kRecorderLoader));

    testhost::ConfigTable config("hour");
    config.add("wands 1 1 1 1 1 1 1 1");
    testhost::Host host(0, 0);
    CMessageH printer = testhost::quietPrinter("host");
    testhost::SleepCounter sleeps;
    uint64_t changedCycles = 0;
    {
        testhost::OutputCapture quiet;
        CBase* device = createDev(config.get(), &printer);
        ASSERT_NE(device, nullptr);
        DeviceInitInfo info = host.info();
        ASSERT_EQ(device->init(&info), 1);
        ASSERT_NE(device->configure(), 0);
        // Paced at 150 times real time: the hour in 24 s. Faster, the writer could not keep
        // up on a loaded machine and would drop entries (which makes the file smaller).
        const uint64_t start = platform::monotonicMicroseconds();
        for (uint64_t c = 0; c < cycles; ++c) {
            ASSERT_EQ(device->recvData(host.masks, 0), 1);
            changedCycles += host.masks[0] != 0 && host.masks[1] != 0;
            while (platform::monotonicMicroseconds() - start < c * 10000 / kPace) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        device->stop();
        deleteDev(device);
    }
    isd::unloadVendorLibrary();
    isd::setLoaderCalls(nullptr);
    EXPECT_GT(changedCycles, cycles * 99 / 100) << "the stations must move every cycle";
    EXPECT_EQ(sleeps.waits(), cycles + 3) << "one 10 ms wait a cycle, the rest of init's";

    const uint64_t bytes = std::filesystem::file_size(path);
    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("one hour of 8 moving wands at 100 Hz: %llu bytes (%.1f MB, %.1f bytes a cycle)\n",
                static_cast<unsigned long long>(bytes), megabytes,
                static_cast<double>(bytes) / static_cast<double>(cycles));
    ::testing::Test::RecordProperty("recording_bytes", std::to_string(bytes));
    EXPECT_LE(bytes, 150000000u);

    recording::Recording read;
    std::string error;
    ASSERT_TRUE(recording::readRecordingFile(path, read, error)) << error;
    EXPECT_EQ(read.dropped, 0u) << "a writer that falls behind would make the file smaller";
    uint64_t blocks = 0;
    for (const recording::Entry& entry : read.entries) blocks += entry.kind == recording::kGetData;
    EXPECT_EQ(blocks, cycles);
    std::remove(path.c_str());
}

}  // namespace
