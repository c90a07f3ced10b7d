// The simulator where the driver's tests rely on it: scenario errors, the default unit,
// the data stream, the fault switches and the journal.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/SimFixture.h"

#ifndef TRACK_SIM_SCENARIO_DIR
#error "TRACK_SIM_SCENARIO_DIR (the folder of the example scenarios) is set by the build"
#endif

namespace simtest {
namespace {

using Block = std::vector<unsigned char>;

// The block starts as 0xEE so that bytes the call leaves unwritten stay visible: a station
// expected to be all zeros must really have been zeroed. A failed call is recorded but does not
// stop the test. Each use is a real data call, so on a unit without a clock it also moves the
// sample counter on by one.
Block getData(int32_t handle) {
    Block block(isd::kDataBlockSize, 0xEE);
    EXPECT_EQ(SimTest::isd().getData(handle, block.data()), 1);
    return block;
}

// Stations count from 1, as in the interface. The pointer refers into block, so the block has to
// outlive it; a temporary block will do only within the one expression that reads it.
const unsigned char* station(const Block& block, int32_t s) {
    return block.data() + isd::stationDataOffset(s);
}

// Compares with exactly 1, so a flag byte still holding the 0xEE fill counts as not new.
bool isNew(const Block& block, int32_t s) { return station(block, s)[isd::kNewDataOffset] == 1; }

// The station's record without its new-data byte.
Block sampleBytes(const Block& block, int32_t s) {
    Block bytes(station(block, s), station(block, s) + isd::kStationDataSize);
    // With the flag cleared, two records compare equal when pose, buttons and analog values agree,
    // even if one was delivered as new and the other was not.
    bytes[isd::kNewDataOffset] = 0;
    return bytes;
}

// --- Scenario text ---------------------------------------------------------------------

struct ErrorCase {
    // An owned string, since one case is put together at run time from 1100 zeros.
    std::string text;
    // Compared as a whole, so the wording, the quoting and the line number of a message are all
    // fixed by these cases.
    std::string error;
};

// Model 9 is loaded first, then each faulty text has to be refused with its exact message. A
// tracker opened afterwards must still report 9. The case that holds "model 8" before its unknown
// fault shows that valid lines ahead of the error are not applied either: if they were, a later
// open could report 8.
TEST_F(SimTest, ScenarioErrorsNameTheLineAndKeepThePreviousScenario) {
    const ErrorCase cases[] = {
        {"type 1\ntpye 2\n", "line 2: unknown keyword \"tpye\""},
        {"\n# comment\npose 1 0 0\n",
         "line 3: \"pose\" needs 7 arguments (station x y z azimuth elevation roll), found 3"},
        {"active 1 9\n", "line 1: station \"9\" is not 1 to 8"},
        {"model x3\n", "line 1: \"x3\" is not an integer"},
        {"stations -1\n", "line 1: \"-1\" is less than 0"},
        {"pose 1 0 0 abc 0 0 0\n", "line 1: \"abc\" is not a number"},
        {"press 1 9 10 2\n", "line 1: button \"9\" is not 1 to 8"},
        {"analog 1 40000 0\n", "line 1: analog value \"40000\" does not fit 16 bits"},
        {"timebase clock 0\n", "line 1: the clock rate must be above 0"},
        {"fault script 0\n", "line 1: \"0\" is less than 1"},
        {"fault open now\n", "line 1: \"fault open\" takes no arguments"},
        {"fault hardwareinfo broken\n",
         "line 1: \"fault hardwareinfo\" takes nothing or \"invalid\""},
        {"fault getstation\n", "line 1: \"fault getstation\" needs stations"},
        {"model 8\r\nfault melt\r\n", "line 2: unknown fault \"melt\""},
        // Lines that are no text, and quoted words that would reach the terminal as they are.
        {"type 1\n\x1b]0;owned\x07\n",
         "line 2: the line holds the control character 0x1B; is this a text file?"},
        {"pose 1 " + std::string(1100, '0') + "\n",
         "line 1: the line has 1107 characters; a line may have at most 1024."},
        {"mod\xC2\x9B"
         "el\xFF 8\n",
         "line 1: unknown keyword \"mod\\xC2\\x9Bel\\xFF\""},
    };
    ASSERT_TRUE(sim().loadScenario("model 9\n"));
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so a refusal that sets no message cannot pass with the text of the
        // case before.
        std::string error;
        EXPECT_FALSE(sim().loadScenario(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    // Opened once after all the refusals, since it is the open that turns the loaded scenario into
    // a unit whose configuration can be read.
    const int32_t handle = isd().openTracker(nullptr, 0, 0, 0);
    unsigned char config[isd::kTrackerConfigSize] = {};
    ASSERT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), 9);
}

TEST_F(SimTest, KeywordsIgnoreCaseAndCommentsEndLines) {
    // Upper case is used for an argument (NONE) as well as for keywords, a tab stands before one
    // keyword, and comments follow arguments on the same line. The later "active 3" has to leave
    // station 3 on and stations 1 and 2 off.
    const int32_t handle = openWith(
        "MODEL 8   # an InertiaCube2\nType 1\nStations 3\n"
        "ACTIVE NONE\n\tactive 3 # only the third\n");
    ASSERT_GT(handle, 0);
    unsigned char config[isd::kTrackerConfigSize] = {};
    ASSERT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), 8);
    for (int32_t s = 1; s <= 3; ++s) {
        // Starts at -1, which is neither expected value, so an output that was not written fails
        // for active and inactive stations alike.
        int32_t active = -1;
        // Reads the word through the control interface instead of the driver's getStationConfig; 4
        // selects the active state, the word the journal prints as w4.
        ASSERT_EQ(sim().control().stationConfigWord(handle, s, 4, &active), 1);
        EXPECT_EQ(active, s == 3 ? 1 : 0) << "station " << s;
    }
}

TEST_F(SimTest, ByteOrderMarkAndWindowsLineEndsAreRead) {
    // As a scenario saved by a Windows editor: the mark must not become part of "model".
    const int32_t handle = openWith("\xEF\xBB\xBFmodel 8\r\nstations 3\r\n");
    ASSERT_GT(handle, 0);
    unsigned char config[isd::kTrackerConfigSize] = {};
    ASSERT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
    // The default unit has model 3, so reading 8 shows that the line right behind the mark was
    // applied and not skipped.
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), 8);
}

TEST_F(SimTest, ScenarioFilesLoadAndAMissingFileIsNamed) {
    struct FileCase {
        const char* file;
        int32_t type;
        int32_t model;
    };
    // The type and model each example must give. The rows with 1, 8 and 2, 5 differ from the
    // default unit's 1 and 3, so they also show that the values come from the file.
    const FileCase files[] = {
        {"is900-wand.txt", 1, 3}, {"inertiacube2.txt", 1, 8}, {"intertrax.txt", 2, 5},
        {"demo-clock.txt", 1, 3}, {"faults.txt", 1, 3},
    };
    for (const FileCase& f : files) {
        SCOPED_TRACE(f.file);
        // Each file starts from a reset simulator, so no scenario or open unit is carried over
        // from the file before.
        sim().reset();
        std::string error;
        ASSERT_TRUE(
            sim().loadScenarioFile(std::string(TRACK_SIM_SCENARIO_DIR) + "/" + f.file, &error))
            << error;
        const int32_t handle = isd().openTracker(nullptr, 0, 0, 0);
        unsigned char config[isd::kTrackerConfigSize] = {};
        ASSERT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
        EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerTypeOffset), f.type);
        EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), f.model);
        isd().closeTracker(handle);
    }
    sim().reset();                      // closes the journal file of faults.txt ...
    std::remove("isense-journal.txt");  // ... which it wrote into the working folder

    std::string error;
    EXPECT_FALSE(sim().loadScenarioFile("no-such-scenario.txt", &error));
    EXPECT_EQ(error, "no-such-scenario.txt: cannot read the file");
}

// Writes two files into the working folder, one past the size bound and one with a NUL byte, and
// expects the exact message for each, for a folder and, where it exists, for /dev/zero.
TEST_F(SimTest, ScenarioFilesAreReadWithinTheirBound) {
    // A folder is no scenario (an empty one was run silently), and a file past the bound
    // is refused after reading about the bound, not the whole file: /dev/zero never ends.
    const std::string folder = std::string(TRACK_SIM_SCENARIO_DIR);
    const std::string big = "scenario-past-the-bound.txt";
    const std::size_t bound = 1024 * 1024;  // the bytes a scenario may have
    // 31 bytes with its line end. The length matters, because the line number expected for the
    // oversized file is worked out from it.
    const std::string line = "# a comment line of a scenario\n";
    {
        // The inner block closes the file, and so writes it out, before it is loaded. Binary mode
        // keeps each line end at one byte on Windows too, which the size arithmetic relies on.
        std::ofstream file(big, std::ios::binary);
        // Runs while written is at most the bound, so the comment lines alone pass it: 33826 lines
        // of 31 bytes are 1048606 bytes, against a bound of 1048576.
        for (std::size_t written = 0; written <= bound; written += line.size()) {
            file << line;
        }
        // A valid line behind the bound; the file must be refused and not cut off there and run.
        file << "model 8\n";
    }
    // A NUL byte, which the text of the control interface cannot carry.
    const std::string nul = "scenario-with-nul.txt";
    // The length 20 is given because a string built from the bare literal would end at the NUL: 8
    // bytes for the first line, 10 for "stations 3", then the NUL and the line end. The temporary
    // stream closes the file at the end of this statement.
    std::ofstream(nul, std::ios::binary) << std::string("model 8\nstations 3\0\n", 20);
    struct FileCase {
        std::string path;
        std::string error;
    };
    // The line the bound falls in.
    const std::string boundLine = std::to_string(bound / line.size() + 1);
    std::vector<FileCase> cases = {
        {folder, folder + ": this is a folder, not a scenario or a recording"},
        {big, big + ": line " + boundLine +
                  ": the file goes on past 1048576 bytes; a scenario may have at most that"},
        {nul, nul + ": line 2: the line holds the control character 0x00; is this a text file?"},
    };
    // Added only where the device can be opened, so the test also runs on systems without it. Its
    // zeros contain no line end, so all the bytes read up to the bound form one line, and the
    // message is about that line's length, not about the NUL characters or the file's size.
    if (std::ifstream("/dev/zero")) {
        cases.push_back({"/dev/zero",
                         "/dev/zero: line 1: the line has 1048576 characters; a line may have at "
                         "most 1024."});
    }
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(sim().loadScenarioFile(c.path, &error));
        EXPECT_EQ(error, c.error);
    }
    // Reached even after a failed case, as the loop uses only non-fatal checks; the files would
    // otherwise stay in the working folder.
    std::remove(big.c_str());
    std::remove(nul.c_str());
}

// --- The default unit and the data stream --------------------------------------------------

TEST_F(SimTest, DefaultUnitIsAnIs900WithStationTwoAMovingWand) {
    const int32_t handle = isd().openTracker(nullptr, 0, 0, 0);
    ASSERT_EQ(handle, 1);

    unsigned char config[isd::kTrackerConfigSize] = {};
    ASSERT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerTypeOffset), 1);
    EXPECT_EQ(isd::readField<int32_t>(config, isd::kTrackerModelOffset), 3);
    unsigned char hardware[isd::kHardwareInfoSize] = {};
    ASSERT_EQ(isd().getSystemHardwareInfo(handle, hardware), 1);
    // The flag is checked for being non-zero, not for a particular value. The station count below
    // is the unit's 4, while a data block has room for kMaxStations records.
    EXPECT_NE(hardware[isd::kHardwareValidOffset], 0);
    EXPECT_EQ(isd::readField<int32_t>(hardware, isd::kHardwareStationCountOffset), 4);
    for (int32_t s = 1; s <= 4; ++s) {
        unsigned char record[isd::kStationConfigSize] = {};
        ASSERT_EQ(isd().getStationConfig(handle, record, s, 0), 1);
        EXPECT_EQ(isd::readField<int32_t>(record, isd::kStationActiveOffset), s <= 2 ? 1 : 0) << s;
    }

    // Two calls in a row deliver two successive samples, so comparing them tells a resting station
    // from a moving one. The flag byte is left out of that comparison by sampleBytes.
    const Block first = getData(handle);
    const Block second = getData(handle);
    EXPECT_TRUE(isNew(first, 1) && isNew(first, 2) && isNew(second, 1) && isNew(second, 2));
    EXPECT_EQ(sampleBytes(first, 1), sampleBytes(second, 1));  // station 1 lies still
    EXPECT_NE(sampleBytes(first, 2), sampleBytes(second, 2));  // station 2 moves
    for (int32_t s = 3; s <= isd::kMaxStations; ++s) {
        // The whole record is compared, flag included. As getData fills the block with 0xEE, zeros
        // here mean that the call wrote them, also for stations beyond the four the unit has.
        EXPECT_EQ(Block(station(first, s), station(first, s) + isd::kStationDataSize),
                  Block(isd::kStationDataSize, 0))
            << "inactive station " << s;
    }
    // The wand at sample 0: button 1 and 2 pressed, analog values at the ends of the sweep.
    EXPECT_EQ(isd::readField<int32_t>(station(first, 2), isd::kButtonsOffset), 1);
    // Buttons are 4-byte words, so + 4 is button 2 and + 8 is button 3. The analog values below
    // are 2 bytes each, so the second one lies at + 2.
    EXPECT_EQ(isd::readField<int32_t>(station(first, 2), isd::kButtonsOffset + 4), 1);
    EXPECT_EQ(isd::readField<int32_t>(station(first, 2), isd::kButtonsOffset + 8), 0);
    EXPECT_EQ(isd::readField<int16_t>(station(first, 2), isd::kAnalogOffset), 0);
    EXPECT_EQ(isd::readField<int16_t>(station(first, 2), isd::kAnalogOffset + 2), 255);
}

TEST_F(SimTest, StationRecordCarriesTheSetPoseButtonsAndAnalogValues) {
    const int32_t handle = openWith("stations 1\nactive 1\n");
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float angles[3] = {10.0f, 20.0f, 30.0f};
    // The last button is 7 and not 1, to show that a button word is passed on as it was set and
    // not reduced to pressed or released.
    const int32_t buttons[8] = {1, 0, 0, 0, 0, 0, 0, 7};
    ASSERT_EQ(sim().control().setPose(handle, 1, position, angles), 1);
    ASSERT_EQ(sim().control().setButtons(handle, 1, buttons), 1);
    ASSERT_EQ(sim().control().setAnalog(handle, 1, 300, -5), 1);

    const Block block = getData(handle);
    const unsigned char* record = station(block, 1);
    EXPECT_EQ(record[isd::kNewDataOffset], 1);
    for (int i = 0; i < 3; ++i) {
        // Exact comparison is right here: the values are small whole numbers that a float holds
        // exactly, and they are expected to come back unchanged.
        EXPECT_EQ(isd::readField<float>(record, isd::kPositionOffset + 4 * i), position[i]);
        EXPECT_EQ(isd::readField<float>(record, isd::kAnglesOffset + 4 * i), angles[i]);
    }
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(isd::readField<int32_t>(record, isd::kButtonsOffset + 4 * j), buttons[j]);
    }
    // Out-of-range analog values are delivered unchanged, for the driver's clamping.
    EXPECT_EQ(isd::readField<int16_t>(record, isd::kAnalogOffset), 300);
    EXPECT_EQ(isd::readField<int16_t>(record, isd::kAnalogOffset + 2), -5);
    // Station 9 is outside 1 to 8, and handle + 1 belongs to no open unit; both are refused with
    // 0.
    EXPECT_EQ(sim().control().setPose(handle, 9, position, angles), 0);
    EXPECT_EQ(sim().control().setPose(handle + 1, 1, position, angles), 0);
}

// Six data calls with station 1 held during calls 2 and 3, and station 2 set to give a new sample
// on every third call. Both have a motion, so a record that stays the same is due to the hold and
// not to a station at rest.
TEST_F(SimTest, NewDataFlagFollowsSamplesHoldsAndEvery) {
    const int32_t handle = openWith(
        "stations 3\nactive 1 2 3\nevery 2 3\n"
        "motion 1 50 0.1 0.1 0.1 5 5 5\nmotion 2 50 0.1 0.1 0.1 5 5 5\n");
    std::vector<int> newOne, newTwo;
    Block last;
    for (int call = 0; call < 6; ++call) {
        if (call == 2) {
            // Set before the data call of the same round, so call 2 is the first without new data
            // and call 4, after the release, is the first with it again.
            ASSERT_EQ(sim().control().holdStation(handle, 1, 1), 1);
        }
        if (call == 4) {
            ASSERT_EQ(sim().control().holdStation(handle, 1, 0), 1);
        }
        const Block block = getData(handle);
        newOne.push_back(isNew(block, 1));
        newTwo.push_back(isNew(block, 2));
        // A held station keeps the bytes of its last sample.
        if (call == 3) {
            // Calls 2 and 3 both fall within the hold, so the motion must not show between them
            // although the sample counter has moved on.
            EXPECT_EQ(sampleBytes(block, 1), sampleBytes(last, 1));
        }
        last = block;
    }
    EXPECT_EQ(newOne, (std::vector<int>{1, 1, 0, 0, 1, 1}));
    // Station 2 is new where the call number divides by 3, that is at calls 0 and 3.
    EXPECT_EQ(newTwo, (std::vector<int>{1, 0, 0, 1, 0, 0}));
}

TEST_F(SimTest, MotionIsAFunctionOfTheSampleCounter) {
    const std::string scenario = "stations 1\nactive 1\nmotion 1 40 0.5 0.4 0.3 90 30 20\n";
    const int32_t a = openWith(scenario);
    // A second open of the same port gives another unit that runs the same scenario under its own
    // handle, with its own counter still at 0.
    const int32_t b = isd().openTracker(nullptr, 0, 0, 0);
    ASSERT_GT(b, 0);

    std::vector<Block> samples;
    // Samples 0 to 45, that is one whole period of 40 and a few more, so that sample 5 has a
    // partner one period later.
    for (int n = 0; n <= 45; ++n) samples.push_back(sampleBytes(getData(a), 1));
    // The second unit skips 44 samples and then delivers sample 44, as the first did.
    ASSERT_EQ(sim().control().advance(b, 44), 1);
    EXPECT_EQ(sampleBytes(getData(b), 1), samples[44]);
    // One period later the pose repeats bit for bit; in between it moves.
    EXPECT_EQ(samples[45], samples[5]);
    EXPECT_NE(samples[5], samples[6]);
    // Sample 25 lies half a period after sample 5, so a motion that repeated after 20 samples
    // instead of 40 would fail here.
    EXPECT_NE(samples[5], samples[25]);
}

// --- Time -----------------------------------------------------------------------------

float unitTime(int32_t handle) {
    // Stays at -1 if the call fails. No unit here has a negative time, so the caller's comparison
    // fails as well.
    float seconds = -1.0f;
    EXPECT_EQ(SimTest::isd().getTime(handle, &seconds), 1);
    return seconds;
}

// Without a clock, a unit's time is its sample counter over 100: data calls and samples
// added by the control interface count, and each unit has its own counter.
TEST_F(SimTest, TimeIsTheSampleCounterOverAHundred) {
    // The steps add up on one unit, so their order matters and each time includes all the steps
    // before it.
    struct Step {
        int dataCalls;     // ISD_GetData calls on the first unit before the reading
        int32_t advanced;  // samples added to the first unit before the reading
        float seconds;     // its time then: the counter so far / 100
    };
    // The counter runs 0, 1, 3, 253, 300, 100300. The fourth step, for example, adds 250 samples
    // to the 3 already made, giving 253 / 100 = 2.53 s.
    const Step steps[] = {{0, 0, 0.0f},    {1, 0, 0.01f}, {2, 0, 0.03f},
                          {0, 250, 2.53f}, {47, 0, 3.0f}, {0, 100000, 1003.0f}};
    const int32_t first = openWith("stations 1\nactive 1\nmotion 1 40 0.5 0.4 0.3 90 30 20\n");
    const int32_t second = isd().openTracker(nullptr, 0, 0, 0);
    ASSERT_GT(second, 0);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << step.dataCalls << " calls, " << step.advanced << " added");
        for (int i = 0; i < step.dataCalls; ++i) getData(first);
        if (step.advanced > 0) {
            ASSERT_EQ(sim().control().advance(first, step.advanced), 1);
        }
        EXPECT_FLOAT_EQ(unitTime(first), step.seconds);
    }
    // Checked after the first unit has passed 100000 samples, so a counter shared between units
    // would show here.
    EXPECT_EQ(unitTime(second), 0.0f) << "the second unit made no sample";
    getData(second);
    EXPECT_FLOAT_EQ(unitTime(second), 0.01f);
    // Reading the time is no sample.
    EXPECT_FLOAT_EQ(unitTime(second), 0.01f);

    float seconds = -1.0f;
    // An unknown handle and a null output both give 0, and the check below makes sure that the
    // refused call left the caller's value alone.
    EXPECT_EQ(isd().getTime(second + 1, &seconds), 0);
    EXPECT_EQ(isd().getTime(first, nullptr), 0);
    EXPECT_EQ(seconds, -1.0f);
}

// With "timebase clock <rate>" the unit's time is the wall time since its open and its
// sample counter rate times that. The counter is read back from a motion so slow that
// the x position is sin(2 pi n / period) for small n; both are checked against monotonic
// readings taken around the open and around the calls (the simulator reads the same
// system clock).
TEST_F(SimTest, ClockTimebaseFollowsWallTime) {
    // kRate and kPeriod repeat the rate and the motion period written in the scenario text below,
    // and have to be changed together with it.
    constexpr double kRate = 1000.0;     // samples per second
    constexpr double kPeriod = 1000000;  // samples
    const auto now = [] { return static_cast<double>(platform::monotonicMicroseconds()) / 1e6; };
    std::string error;
    ASSERT_TRUE(sim().loadScenario(
        "stations 1\nactive 1\nmotion 1 1000000 1 0 0 0 0 0\ntimebase clock 1000\n", &error))
        << error;
    // The open happens somewhere between beforeOpen and afterOpen, and both reads between
    // beforeData and afterData. The unit's age at a read is therefore at least beforeData -
    // afterOpen and at most afterData - beforeOpen, however long the process was held up in
    // between.
    const double beforeOpen = now();
    const int32_t handle = isd().openTracker(nullptr, 0, 0, 0);
    const double afterOpen = now();
    ASSERT_GT(handle, 0);
    platform::sleepMilliseconds(50);

    const double beforeData = now();
    const Block block = getData(handle);
    const float seconds = unitTime(handle);
    const double afterData = now();

    const double x = isd::readField<float>(station(block, 1), isd::kPositionOffset);
    // Undoes x = sin(2 pi n / period): sample 50 gives x of about 0.000314, and the arcsine times
    // period / (2 pi) gives 50 again. Rounding removes the small error of the float. This is
    // unique up to a quarter period, 250000 samples or 250 s at this rate.
    const double sample = std::round(std::asin(x) * kPeriod / (2 * 3.141592653589793));
    // The counter holds whole samples, so the limits are rounded down in the same way.
    EXPECT_GE(sample, std::floor((beforeData - afterOpen) * kRate));
    EXPECT_LE(sample, std::floor((afterData - beforeOpen) * kRate));
    // An absolute lower limit next to the relative ones, so that a clock standing still cannot
    // pass; 45 leaves 5 ms of room below the 50 ms of sleep.
    EXPECT_GE(sample, 45.0) << "50 ms at 1000 samples a second";
    // The time is the float of the seconds since the open.
    EXPECT_GE(seconds, static_cast<float>(beforeData - afterOpen) * 0.9999f);
    EXPECT_LE(seconds, static_cast<float>(afterData - beforeOpen) * 1.0001f);
    EXPECT_GE(seconds, 0.045f);
    // Added samples move the counter, not the clock's time.
    ASSERT_EQ(sim().control().advance(handle, 100000), 1);
    // Were the time still the counter over 100, the 100000 added samples alone would make it 1000
    // s or more.
    EXPECT_LT(unitTime(handle), 1000.0f);
}

TEST_F(SimTest, HeadingResetMakesThePresentAzimuthZero) {
    const int32_t handle = openWith("stations 1\nactive 1\npose 1 0 0 0 35 10 5\n");
    EXPECT_EQ(isd::readField<float>(station(getData(handle), 1), isd::kAnglesOffset), 35.0f);
    ASSERT_EQ(isd().resetHeading(handle, 1), 1);
    const Block block = getData(handle);
    EXPECT_EQ(isd::readField<float>(station(block, 1), isd::kAnglesOffset), 0.0f);
    // The angles are azimuth, elevation and roll, 4 bytes each. The elevation must keep its 10
    // degrees, as the reset concerns the azimuth.
    EXPECT_EQ(isd::readField<float>(station(block, 1), isd::kAnglesOffset + 4), 10.0f);
}

TEST_F(SimTest, PortAndHandleChecks) {
    ASSERT_TRUE(sim().loadScenario("port 2\n"));
    // The unit sits on port 2, so port 0 finds nothing. The refused open uses up no handle: the
    // next one still gets 1.
    EXPECT_EQ(isd().openTracker(nullptr, 0, 0, 0), 0);
    const int32_t handle = isd().openTracker(nullptr, 2, 0, 1);
    EXPECT_EQ(handle, 1);
    unsigned char record[isd::kStationConfigSize] = {};
    EXPECT_EQ(isd().getStationConfig(handle + 5, record, 1, 0), 0);
    EXPECT_EQ(isd().getData(handle, nullptr), 0);
    EXPECT_EQ(isd().closeTracker(handle), 1);
    EXPECT_EQ(isd().closeTracker(handle), 0);
    // Refused calls are journaled too, with the reason in brackets. The whole list is compared, so
    // one more or one less interface call in this test changes the expectation.
    EXPECT_EQ(sim().journal(),
              (std::vector<std::string>{
                  "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 0 (no unit on port 0)",
                  "ISD_OpenTracker window=0 port=2 infoscreen=0 verbose=1 -> 1",
                  "ISD_GetStationConfig handle=6 station=1 verbose=0 -> 0 (unknown handle)",
                  "ISD_GetData handle=1 -> 0 (null record)", "ISD_CloseTracker handle=1 -> 1",
                  "ISD_CloseTracker handle=1 -> 0 (unknown handle)"}));
}

// --- Fault switches ------------------------------------------------------------------------

struct FaultCase {
    const char* scenario;
    // Receives the handle as the open returned it, which is 0 in the "fault open" case.
    std::function<void(const VendorEntryPoints&, int32_t handle)> check;
};

int32_t getStation(int32_t handle, int32_t s) {
    unsigned char record[isd::kStationConfigSize] = {};
    return SimTest::isd().getStationConfig(handle, record, s, 0);
}

int32_t setStation(int32_t handle, int32_t s, int32_t active) {
    unsigned char record[isd::kStationConfigSize] = {};
    // Every other field of the record is zero, so a successful call writes those zeros along with
    // the active state.
    isd::writeField<int32_t>(record, isd::kStationActiveOffset, active);
    return SimTest::isd().setStationConfig(handle, record, s, 0);
}

TEST_F(SimTest, FaultSwitchesFailWhatTheyNameAndNothingElse) {
    // Most cases pair the call that must fail with a neighbour that must still work. The "invalid"
    // variants differ from the plain ones: there the call returns 1 and it is the contents of the
    // record that are unusable.
    const FaultCase cases[] = {
        {"fault open\n", [](const VendorEntryPoints&, int32_t h) { EXPECT_EQ(h, 0); }},
        {"fault trackerconfig\n",
         [](const VendorEntryPoints& v, int32_t h) {
             unsigned char r[isd::kTrackerConfigSize] = {};
             EXPECT_EQ(v.getTrackerConfig(h, r, 0), 0);
             unsigned char hw[isd::kHardwareInfoSize] = {};
             EXPECT_EQ(v.getSystemHardwareInfo(h, hw), 1);
         }},
        {"fault trackerconfig invalid\n",
         [](const VendorEntryPoints& v, int32_t h) {
             unsigned char r[isd::kTrackerConfigSize];
             // Filled with 0x55 so that the zeros expected below must come from the call and not
             // from the test's own buffer.
             std::memset(r, 0x55, sizeof r);
             EXPECT_EQ(v.getTrackerConfig(h, r, 0), 1);
             EXPECT_EQ(isd::readField<int32_t>(r, isd::kTrackerTypeOffset), 0);
             EXPECT_EQ(isd::readField<int32_t>(r, isd::kTrackerModelOffset), 0);
         }},
        {"fault hardwareinfo\n",
         [](const VendorEntryPoints& v, int32_t h) {
             unsigned char hw[isd::kHardwareInfoSize] = {};
             EXPECT_EQ(v.getSystemHardwareInfo(h, hw), 0);
             unsigned char r[isd::kTrackerConfigSize] = {};
             EXPECT_EQ(v.getTrackerConfig(h, r, 0), 1);
         }},
        {"stations 3\nfault hardwareinfo invalid\n",
         [](const VendorEntryPoints& v, int32_t h) {
             unsigned char hw[isd::kHardwareInfoSize];
             std::memset(hw, 0x55, sizeof hw);
             EXPECT_EQ(v.getSystemHardwareInfo(h, hw), 1);
             EXPECT_EQ(hw[isd::kHardwareValidOffset], 0);
             // Only the valid flag is cleared; the station count is still filled in.
             EXPECT_EQ(isd::readField<int32_t>(hw, isd::kHardwareStationCountOffset), 3);
         }},
        {"stations 3\nfault getstation 2 3\n",
         [](const VendorEntryPoints&, int32_t h) {
             EXPECT_EQ(getStation(h, 1), 1);
             EXPECT_EQ(getStation(h, 2), 0);
             EXPECT_EQ(getStation(h, 3), 0);
             // The fault covers reading the configuration of station 2, not writing it.
             EXPECT_EQ(setStation(h, 2, 1), 1);
         }},
        {"stations 2\nactive 1 2\nfault setstation 2\n",
         [](const VendorEntryPoints&, int32_t h) {
             EXPECT_EQ(setStation(h, 1, 0), 1);
             EXPECT_EQ(setStation(h, 2, 0), 0);
             int32_t active = -1;
             // Read through the control interface, which shows the stored state independently of
             // the result of the call that failed.
             EXPECT_EQ(SimTest::sim().control().stationConfigWord(h, 2, 4, &active), 1);
             EXPECT_EQ(active, 1);  // the failed write was not stored
             EXPECT_EQ(getStation(h, 2), 1);
         }},
        {"fault script 2 4\n",
         [](const VendorEntryPoints& v, int32_t h) {
             std::vector<int32_t> results;
             for (int i = 0; i < 5; ++i) results.push_back(v.sendScript(h, "R1\r"));
             // The numbers after "fault script" count the script calls from 1, so 2 and 4 fail and
             // the calls between them succeed.
             EXPECT_EQ(results, (std::vector<int32_t>{1, 0, 1, 0, 1}));
         }},
        {"fault heading\n",
         [](const VendorEntryPoints& v, int32_t h) {
             EXPECT_EQ(v.resetHeading(h, 1), 0);
             EXPECT_EQ(v.sendScript(h, "R1\r"), 1);
         }},
        {"stations 2\nactive 1 2\nfault newdata 2\n",
         [](const VendorEntryPoints&, int32_t h) {
             for (int i = 0; i < 3; ++i) {
                 const Block block = getData(h);
                 EXPECT_TRUE(isNew(block, 1));
                 // The faulty station has its whole record zeroed, flag and pose included, while
                 // station 1 goes on delivering.
                 EXPECT_EQ(Block(station(block, 2), station(block, 2) + isd::kStationDataSize),
                           Block(isd::kStationDataSize, 0));
             }
         }},
        {"stations 2\nactive 1 2\nfault newdata\n",
         [](const VendorEntryPoints&, int32_t h) {
             for (int i = 0; i < 3; ++i) {
                 const Block block = getData(h);
                 EXPECT_FALSE(isNew(block, 1));
                 EXPECT_FALSE(isNew(block, 2));
             }
         }},
        {"stations 12\nactive 1 8\n",
         [](const VendorEntryPoints& v, int32_t h) {
             unsigned char hw[isd::kHardwareInfoSize] = {};
             EXPECT_EQ(v.getSystemHardwareInfo(h, hw), 1);
             EXPECT_EQ(isd::readField<int32_t>(hw, isd::kHardwareStationCountOffset), 12);
             EXPECT_EQ(getStation(h, 8), 1);
             // The hardware information reports all 12 stations, but configurations can be read
             // for 1 to 8 only, so 9 is refused although it is within the reported count.
             EXPECT_EQ(getStation(h, 9), 0);
             EXPECT_EQ(getStation(h, 0), 0);
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        sim().reset();
        // The handle is not asserted here, because one case expects the open to fail. The reset
        // before it clears the fault and the units of the previous case.
        const int32_t handle = openWith(c.scenario);
        c.check(isd(), handle);
    }
}

// --- Journal --------------------------------------------------------------------------------

TEST_F(SimTest, JournalShowsStationWritesScriptsHeadingResetsAndCloses) {
    const int32_t handle = openWith("stations 2\nactive 1 2\n");
    unsigned char record[isd::kStationConfigSize] = {};
    // The record read here is changed and written back, so fields not set below keep what the
    // simulator reported.
    ASSERT_EQ(isd().getStationConfig(handle, record, 2, 1), 1);
    isd::writeField<int32_t>(record, isd::kStationActiveOffset, 1);
    isd::writeField<int32_t>(record, isd::kStationSwitchedOnOffset, 1);
    isd::writeField<int32_t>(record, isd::kStationControllerOffset, 1);
    isd::writeField<int32_t>(record, isd::kStationSwitchedOffOffset, 0);
    ASSERT_EQ(isd().setStationConfig(handle, record, 2, 1), 1);
    // Character 25 is 0x19 and has no printable form, so the journal shows it as \x19.
    const char reset[] = {25, 0};
    ASSERT_EQ(isd().sendScript(handle, reset), 1);
    // Holds a carriage return, a quote, a backslash and a line feed, each of which the journal has
    // to escape to keep an entry on one line and its quoted text unambiguous.
    ASSERT_EQ(isd().sendScript(handle, "A1,0,0,0,0,0,-200,200,0,0\r\"q\\\n"), 1);
    ASSERT_EQ(isd().resetHeading(handle, 1), 1);
    getData(handle);
    ASSERT_EQ(isd().closeTracker(handle), 1);
    int32_t count = -1;
    ASSERT_EQ(isd().numOpenTrackers(&count), 1);
    EXPECT_EQ(count, 0);

    // Lists the calls in the order they were made. The data call names the stations that had new
    // data, and counting the open trackers is journaled like the other calls.
    EXPECT_EQ(sim().journal(),
              (std::vector<std::string>{
                  "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 1",
                  "ISD_GetStationConfig handle=1 station=2 verbose=1 -> 1 active=1",
                  "ISD_SetStationConfig handle=1 station=2 verbose=1 w4=1 w28=1 w36=1 w40=0 -> 1",
                  "ISD_SendScript handle=1 text=\"\\x19\" -> 1",
                  "ISD_SendScript handle=1 text=\"A1,0,0,0,0,0,-200,200,0,0\\r\\\"q\\\\\\n\" -> 1",
                  "ISD_ResetHeading handle=1 station=1 -> 1", "ISD_GetData handle=1 -> 1 new=1,2",
                  "ISD_CloseTracker handle=1 -> 1", "ISD_NumOpenTrackers -> 1 count=0"}));
}

TEST_F(SimTest, JournalFileGetsEveryLineAndLinesCanBeReadInPieces) {
    const char* path = "sim-test-journal.txt";
    // Removes a file left by an earlier run that was broken off, whose lines could otherwise mix
    // with the ones expected here.
    std::remove(path);
    const int32_t handle = openWith(std::string("journal ") + path + "\n");
    ASSERT_EQ(isd().sendScript(handle, "R1\r"), 1);
    sim().clearJournal();  // the file keeps what it was given
    ASSERT_EQ(isd().closeTracker(handle), 1);

    // One line left in memory; a short buffer gets a cut, terminated copy and the length.
    ASSERT_EQ(sim().control().journalLineCount(), 1);
    char shortBuffer[8];
    // The result is the full length of the line, 30 characters, not the number copied. The 8-byte
    // buffer takes 7 characters and the terminator, so a caller can tell from the result that the
    // text was cut.
    EXPECT_EQ(sim().control().journalLine(0, shortBuffer, sizeof shortBuffer), 30);
    EXPECT_STREQ(shortBuffer, "ISD_Clo");
    // Lines count from 0, so index 1 is past the single line left. That gives -1 and an empty
    // string in place of the earlier text.
    EXPECT_EQ(sim().control().journalLine(1, shortBuffer, sizeof shortBuffer), -1);
    EXPECT_STREQ(shortBuffer, "");

    sim().reset();  // closes the file
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    // Closed before the removal, as Windows does not delete a file that is still open this way.
    file.close();
    std::remove(path);
    // The open and the script were cleared from memory but are still in the file, ahead of the
    // close that came after the clearing.
    EXPECT_EQ(content.str(),
              "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 1\n"
              "ISD_SendScript handle=1 text=\"R1\\r\" -> 1\n"
              "ISD_CloseTracker handle=1 -> 1\n");
}

}  // namespace
}  // namespace simtest
