// The recorder never takes the unit away: whatever keeps it from recording, the device
// still finds its unit through it (unless the configuration asks for the strict
// behaviour), and its log says what happened. A library that resolves to the recorder
// itself is refused with one line instead of calling itself without end. It never replaces
// a recording: a second run with the same name writes beside the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "recording/RecordingReader.h"
#include "tests/recording/DeviceRun.h"
#include "tests/support/SimulatorHandle.h"

#ifndef TRACK_RECORDER_PATH
#error "the build names the recorder module"
#endif
#ifndef TRACK_RECORDING_WORK
#error "the build names a folder for the recordings"
#endif

namespace {

namespace fs = std::filesystem;

const simtest::SimulatorHandle& sim() {
    static const simtest::SimulatorHandle loaded = simtest::loadSimulator();
    return loaded;
}

const char* const kScenario = "type 1\nmodel 3\nstations 2\nactive 1\npose 1 0 0 1 0 0 0\n";
const std::vector<std::string> kConfig = {"port 0"};

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder of the test's own, with the recorder's configuration in it.
class RecorderRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim().isLoaded()) << sim().error();
        folder = (fs::path(TRACK_RECORDING_WORK) /
                  (std::string("failure-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        folder += platform::pathSeparator();
        platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG", (folder + "rec.cfg").c_str());
        platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", "");
        platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", "");
        platform::setEnvironmentVariable("ISENSE_RECORDER_LOG", "");
    }
    void TearDown() override { rectest::loadVendorFrom(nullptr); }

    // The device's output through the recorder configured with lines (null: straight
    // against the simulator).
    std::vector<std::string> runWith(const char* lines) {
        if (lines != nullptr) std::ofstream(folder + "rec.cfg", std::ios::binary) << lines;
        sim().reset();
        EXPECT_TRUE(sim().loadScenario(kScenario));
        rectest::loadVendorFrom(lines != nullptr ? TRACK_RECORDER_PATH : sim().path().c_str());
        const rectest::DeviceRun run = rectest::runDevice(kConfig, 5);
        rectest::loadVendorFrom(nullptr);
        return run.output;
    }
    std::vector<std::string> runWith(const std::string& lines) { return runWith(lines.c_str()); }
    // Its last line, with the results of init and configure.
    std::string resultsWith(const std::string& lines) { return runWith(lines).back(); }
    std::string log() const { return readText(folder + "isense-recorder.log"); }

    std::string folder;
};

struct Failure {
    const char* name;
    // The configuration's lines after "library SIM": folder is the test's own.
    std::function<std::string(const std::string& folder)> lines;
    bool posixOnly;
    const char* told;  // in the log
};

const Failure kFailures[] = {
    {"OutputIsAFolder", [](const std::string& f) { return "output " + f + "\n"; }, false,
     "(it is a folder)"},
    {"OutputIsADevice", [](const std::string&) { return std::string("output /dev/full\n"); }, true,
     "/dev/full (it is not a plain file)"},
    {"ALineItCannotRead",
     [](const std::string& f) { return "output " + f + "r.isdrec\nlimit lots\n"; }, false,
     "line 3: the limit \"lots\" is not a number of megabytes"},
    {"NoOutputLine", [](const std::string&) { return std::string(); }, false,
     "no \"output\" line names the recording file"},
};

class RecorderCannotRecord : public RecorderRun, public ::testing::WithParamInterface<Failure> {};

TEST_P(RecorderCannotRecord, ForwardsTheOpenAndSaysNothingIsRecorded) {
    const Failure& failure = GetParam();
    if (failure.posixOnly && platform::pathSeparator() == '\\') GTEST_SKIP() << "no such file";
    const std::string lines = "library " + sim().path() + "\n" + failure.lines(folder);
    EXPECT_EQ(runWith(lines), runWith(nullptr)) << "the unit was taken away";
    const std::string told = log();
    EXPECT_NE(told.find("NOTHING IS BEING RECORDED: "), std::string::npos) << told;
    EXPECT_NE(told.find(failure.told), std::string::npos) << told;
    EXPECT_NE(told.find("the calls go to " + sim().path() + " unchanged"), std::string::npos)
        << told;

    // The strict behaviour, asked for, fails the open instead.
    EXPECT_EQ(resultsWith(lines + "onfailure refuse\n"), "init -1, configure 0");
    EXPECT_NE(log().find("the open fails (onfailure refuse)"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Recorder, RecorderCannotRecord, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderRun, MakesTheMissingFoldersOfItsOutputPattern) {
    const std::string output = folder + "a" + platform::pathSeparator() + "%Y" +
                               platform::pathSeparator() + "rec-%m.isdrec";
    EXPECT_EQ(runWith("library " + sim().path() + "\noutput " + output + "\n"), runWith(nullptr));
    const std::string told = log();
    const std::size_t at = told.find("recording into ");
    ASSERT_NE(at, std::string::npos) << told;
    const std::string written = told.substr(at + 15, told.find(", in front of", at) - at - 15);
    recording::Recording read;
    std::string error;
    ASSERT_TRUE(recording::readRecordingFile(written, read, error)) << error;
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(written.find('%'), std::string::npos) << written;
}

TEST_F(RecorderRun, ALibraryThatIsTheRecorderItselfIsRefusedInOneLine) {
    EXPECT_EQ(resultsWith(std::string("library ") + TRACK_RECORDER_PATH + "\noutput " + folder +
                          "r.isdrec\n"),
              "init -1, configure 0");
    const std::string told = log();
    EXPECT_NE(told.find("is the recorder itself"), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(folder + "r.isdrec"));
}

TEST_F(RecorderRun, ASecondRunOfTheSameNameWritesBesideTheFirst) {
    const std::string lines = "library " + sim().path() + "\noutput " + folder + "fixed.isdrec\n";
    const std::vector<std::string> direct = runWith(nullptr);
    ASSERT_EQ(runWith(lines), direct);
    const std::string first = readText(folder + "fixed.isdrec");
    ASSERT_EQ(runWith(lines), direct);
    EXPECT_EQ(readText(folder + "fixed.isdrec"), first) << "the first recording was replaced";
    recording::Recording read;
    std::string error;
    ASSERT_TRUE(recording::readRecordingFile(folder + "fixed-2.isdrec", read, error)) << error;
    EXPECT_TRUE(read.complete);
    EXPECT_NE(log().find("recording into " + folder + "fixed-2.isdrec"), std::string::npos)
        << log();
}

}  // namespace
