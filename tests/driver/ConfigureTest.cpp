// configure and stop: station words written into the unit, the hardware or heading reset,
// and the alignment texts that go with CAVE coordinates.
#include <algorithm>
#include <ostream>

#include "tests/driver/DriverFixture.h"
#include "tests/support/SteppingClock.h"

namespace drivertest {
namespace {

// Runs the driver's configure and stop against a simulated InterSense unit. A test describes the
// unit as text, adds host configuration lines, runs init and then configure, and compares what was
// recorded: the journal of ISD_ calls, the requested waits, and the lines printed through the
// host. The records are cleared between the steps, so that the calls of init do not mix with those
// under test. Configure gives 0 on failure; stop gives a bool.
const char* const kHardwareReset = "text=\"\\x19\"";
// The journal shows control characters as escapes, so these constants hold a backslash and an r as
// two characters, not a carriage return. This text clears the alignment of all eight stations and
// goes out before either alignment below.
const char* const kAlignmentReset = "text=\"R1\\rR2\\rR3\\rR4\\rR5\\rR6\\rR7\\rR8\\r\"";
// Sent by configure while CAVE coordinates are on, one A entry for each of the eight stations
// whatever number the unit has.
const char* const kCaveAlignment =
    "text=\"A1,0,0,0,0,0,-200,200,0,0\\rA2,0,0,0,0,0,-200,200,0,0\\rA3,0,0,0,0,0,-200,200,0,0\\r"
    "A4,0,0,0,0,0,-200,200,0,0\\rA5,0,0,0,0,0,-200,200,0,0\\rA6,0,0,0,0,0,-200,200,0,0\\r"
    "A7,0,0,0,0,0,-200,200,0,0\\rA8,0,0,0,0,0,-200,200,0,0\\r\"";
// Sent by stop in place of the CAVE alignment; the entries differ from those above only in their
// numbers.
const char* const kDefaultAlignment =
    "text=\"A1,0,0,0,200,0,0,0,200,0\\rA2,0,0,0,200,0,0,0,200,0\\rA3,0,0,0,200,0,0,0,200,0\\r"
    "A4,0,0,0,200,0,0,0,200,0\\rA5,0,0,0,200,0,0,0,200,0\\rA6,0,0,0,200,0,0,0,200,0\\r"
    "A7,0,0,0,200,0,0,0,200,0\\rA8,0,0,0,200,0,0,0,200,0\\r\"";

// The texts the unit was sent, in order, as the journal quotes them.
std::vector<std::string> scriptTexts(const std::vector<std::string>& sendLines) {
    std::vector<std::string> texts;
    for (const std::string& line : sendLines) {
        // Cuts from "text=" up to the last " -> ", which introduces the call's result. Searching
        // from the end keeps an arrow inside the text from cutting it short. A line ending in
        // text="\x19" -> 1 gives text="\x19".
        const auto start = line.find("text=");
        const auto end = line.rfind(" -> ");
        // A line without a text is kept whole, so it appears in the failed comparison instead of
        // vanishing.
        texts.push_back(start == std::string::npos ? line : line.substr(start, end - start));
    }
    return texts;
}

class ConfigureRun : public DriverTest {
protected:
    // init, then configure with the journal, the waits and the output of configure only.
    int32_t initThenConfigure() {
        if (createAndInit() != 1) {
            // ASSERT macros need a function returning void, so the failure is recorded by hand. No
            // test expects -99, so a failed init cannot pass for a result of configure.
            ADD_FAILURE() << "init failed";
            return -99;
        }
        sim().clearJournal();
        sleeps.clear();
        return configure();
    }
    std::vector<std::string> scripts() const { return scriptTexts(calls("ISD_SendScript")); }
};

TEST_F(ConfigureRun, Is900WithResetAndCaveWritesStationsResetsAndAligns) {
    useUnit("type 1\nmodel 3\nstations 4\nactive 1 2\n");
    // The second wands value is the 1 that reappears as w36=1 of station 2 below.
    config.add("reset on").add("wands 0 1 0 0 0 0 0 0").add("position 1 1 1 1");
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(initThenConfigure(), 1);

    // All four stations are written, not just the active ones: w4 is 1 for stations 1 and 2 and 0
    // for 3 and 4.
    EXPECT_EQ(
        calls("ISD_SetStationConfig"),
        (std::vector<std::string>{
            "ISD_SetStationConfig handle=1 station=1 verbose=0 w4=1 w28=1 w36=0 w40=0 -> 1",
            "ISD_SetStationConfig handle=1 station=2 verbose=0 w4=1 w28=1 w36=1 w40=0 -> 1",
            "ISD_SetStationConfig handle=1 station=3 verbose=0 w4=0 w28=1 w36=0 w40=0 -> 1",
            "ISD_SetStationConfig handle=1 station=4 verbose=0 w4=0 w28=1 w36=0 w40=0 -> 1"}));
    // The order matters: the hardware reset comes first, then the alignment is cleared, then set.
    EXPECT_EQ(scripts(),
              (std::vector<std::string>{kHardwareReset, kAlignmentReset, kCaveAlignment}));
    EXPECT_TRUE(calls("ISD_ResetHeading").empty());
    // In milliseconds: 20 seconds for the hardware reset, then 1 second for the alignment.
    EXPECT_EQ(sleeps.waits(), (std::vector<uint32_t>{20000, 1000}));
    EXPECT_EQ(output, (std::vector<std::string>{
                          "host: DEBUG: VADizav: \"configure\" called.",
                          "host: DEBUG: VADizav: Calling ISD_SetStationConfig for station: 1",
                          "host: DEBUG: VADizav: Calling ISD_SetStationConfig for station: 2",
                          "host: DEBUG: VADizav: Station 3 is OFF",
                          "host: DEBUG: VADizav: Calling ISD_SetStationConfig for station: 3",
                          "host: DEBUG: VADizav: Station 4 is OFF",
                          "host: DEBUG: VADizav: Calling ISD_SetStationConfig for station: 4",
                          "host: DEBUG: VADizav: TrackerModel is ISD_IS600 or ISD_900.",
                          "host: INFO: Resetting... Please wait about 20 seconds.",
                          "host: DEBUG: VADizav: Resetting.",
                          "host: DEBUG: VADizav: Reset done.",
                          "host: DEBUG: VADizav: Setting alignment.",
                          "host: DEBUG: VADizav: Setting alignment done.",
                      }));

    // The fixed position of station 1 no longer applies on this model.
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(1).x), 0);
    EXPECT_EQ(word(traRecord(1).y), 0);
}

TEST_F(ConfigureRun, AUnitReportingMoreThanEightStationsIsWrittenForEight) {
    useUnit("type 1\nmodel 3\nstations 12\nactive 1\n");
    ASSERT_EQ(initThenConfigure(), 2);
    const std::vector<std::string> written = calls("ISD_SetStationConfig");
    ASSERT_EQ(written.size(), 8u);
    // rfind with position 0 tests for a prefix. The blank after the 8 keeps the number from
    // matching as the start of a longer one.
    EXPECT_EQ(written.back().rfind("ISD_SetStationConfig handle=1 station=8 ", 0), 0u);
    // Station 9 must not even be queried. This covers configure only, as the journal was cleared
    // after init.
    EXPECT_TRUE(calls("ISD_GetStationConfig handle=1 station=9").empty());
}

// Which reset a "reset" line asks for depends on the unit: a full reset for the IS-600 and
// IS-900, a heading reset for the InterTrax family and the InertiaCubes, none otherwise.
struct ResetCase {
    // The start of the unit description. The test appends further lines to it, so it must end with
    // a line break.
    const char* unit;
    bool reset;
    bool hardwareReset;
    bool headingReset;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResetCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << oneLine(c.unit) << (c.reset ? " | reset on" : " | reset off");
}

// ConfigureRun already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ResetKinds : public ConfigureRun, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetKinds, FollowTheModel) {
    const ResetCase& c = GetParam();
    useUnit(std::string(c.unit) + "stations 1\nactive 1\n");
    config.add(c.reset ? "reset on" : "reset off").add("position 1 2 0 0");
    ASSERT_EQ(initThenConfigure(), 2);

    // No case turns CAVE coordinates off, so both alignment texts are expected in each of them,
    // with the hardware reset in front where the model has one.
    std::vector<std::string> expectedScripts = {kAlignmentReset, kCaveAlignment};
    if (c.hardwareReset) expectedScripts.insert(expectedScripts.begin(), kHardwareReset);
    EXPECT_EQ(scripts(), expectedScripts);
    EXPECT_EQ(calls("ISD_ResetHeading"),
              c.headingReset ? std::vector<std::string>{"ISD_ResetHeading handle=1 station=1 -> 1"}
                             : std::vector<std::string>{});
    const std::vector<std::string> info = messages("INFO");
    // Counts whole messages, so the longer text of the hardware reset is not taken for a heading
    // reset.
    EXPECT_EQ(std::count(info.begin(), info.end(), "Resetting..."), c.headingReset ? 1 : 0);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Resetting... Please wait about 20 seconds."),
              c.hardwareReset ? 1 : 0);
    // The heading reset adds no wait of its own; the 1000 belongs to the alignment.
    const std::vector<uint32_t> expectedWaits =
        c.hardwareReset ? std::vector<uint32_t>{20000, 1000} : std::vector<uint32_t>{1000};
    EXPECT_EQ(sleeps.waits(), expectedWaits);
}

// Type 1 with model 1 gets neither reset although the line says "on". The last three cases repeat
// models that do have a reset with the line "off", to show that the model alone triggers nothing.
INSTANTIATE_TEST_SUITE_P(Models, ResetKinds,
                         ::testing::Values(ResetCase{"type 1\nmodel 3\n", true, true, false},
                                           ResetCase{"type 1\nmodel 2\n", true, true, false},
                                           ResetCase{"type 1\nmodel 1\n", true, false, false},
                                           ResetCase{"type 1\nmodel 8\n", true, false, true},
                                           ResetCase{"type 1\nmodel 9\n", true, false, true},
                                           ResetCase{"type 2\nmodel 5\n", true, false, true},
                                           ResetCase{"type 1\nmodel 3\n", false, false, false},
                                           ResetCase{"type 1\nmodel 8\n", false, false, false},
                                           ResetCase{"type 2\nmodel 5\n", false, false, false}));

TEST_F(ConfigureRun, StationsOfInertiaCubesAreNotWrittenAndTheirFixedPositionStays) {
    useUnit("type 1\nmodel 8\nstations 1\nactive 1\n");
    config.add("position 1 2 0 0").add("cavecoord off");
    ASSERT_EQ(initThenConfigure(), 2);
    EXPECT_TRUE(calls("ISD_SetStationConfig").empty());
    ASSERT_EQ(cycle(), 1);
    // The 2 of the position line arrives as 200000, a factor of 100000. On model 3 the configured
    // position gives 0 instead.
    EXPECT_EQ(word(traRecord(1).x), 200000);
}

// A failure of the unit ends configure with 0 before the later steps.
struct ConfigureFailureCase {
    const char* unit;
    const char* message;
    // Counts the texts handed to the unit, including one it refused.
    size_t scriptsSent;
    // Empty in all cases below: a failed hardware reset returns before its wait of 20 seconds.
    std::vector<uint32_t> waits;
};

void PrintTo(const ConfigureFailureCase& c, std::ostream* out) { *out << oneLine(c.unit); }

class ConfigureFailures : public ConfigureRun,
                          public ::testing::WithParamInterface<ConfigureFailureCase> {};

TEST_P(ConfigureFailures, GiveZeroAndStopThere) {
    const ConfigureFailureCase& c = GetParam();
    useUnit(std::string(c.unit) + "stations 2\nactive 1 2\n");
    config.add("reset on");
    EXPECT_EQ(initThenConfigure(), 0);
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{c.message});
    EXPECT_EQ(calls("ISD_SendScript").size(), c.scriptsSent);
    EXPECT_EQ(sleeps.waits(), c.waits);
}

// The first unit fails at station 2, before any text is sent. On the second the first text is the
// hardware reset, which counts as sent though it fails. The third resets by its own call and so
// sends no text.
INSTANTIATE_TEST_SUITE_P(
    UnitFaults, ConfigureFailures,
    ::testing::Values(ConfigureFailureCase{"type 1\nmodel 3\nfault setstation 2\n",
                                           "VADizav: ISD_SetStationConfig() for station: 2 failed.",
                                           0,
                                           {}},
                      ConfigureFailureCase{
                          "type 1\nmodel 3\nfault script 1\n", "VADizav: Resetting failed.", 1, {}},
                      ConfigureFailureCase{"type 1\nmodel 8\nfault heading\n",
                                           "VADizav: Resetting failed.",
                                           0,
                                           {}}));

// A unit that never delivers new data gives up the heading reset once the clock has run
// 5 seconds, instead of hanging the host. The clock steps 1 ms a reading and the hooked
// yields return at once, so the 5 seconds cost no time.
TEST_F(ConfigureRun, HeadingResetGivesUpWhenNoNewDataArrives) {
    useUnit("type 2\nmodel 5\nstations 1\nactive 1\nfault newdata 1\n");
    config.add("reset on");
    ASSERT_EQ(createAndInit(), 1);
    sim().clearJournal();
    sleeps.clear();
    // Created after init, so that its readings count from the start of configure. The step is in
    // microseconds: 1000 is 1 ms.
    testhost::SteppingClock clock(1000);
    EXPECT_EQ(configure(), 0);
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"VADizav: Resetting failed."});
    EXPECT_TRUE(calls("ISD_ResetHeading").empty());
    EXPECT_TRUE(calls("ISD_SendScript").empty());
    // The give-up came at the reading 5 s after the start, not one reading earlier or later.
    EXPECT_EQ(clock.lastReading(), 5000000u);
    // One poll per reading after the start, a yield between two polls.
    EXPECT_EQ(calls("ISD_GetData").size(), 5000u);
    // Poll k follows the reading of k - 1 ms: poll 1 at 0, poll 5000 at 4999 ms. The next reading,
    // 5000 ms, ends the wait, so the last poll is not followed by a yield.
    EXPECT_EQ(sleeps.yields(), 4999u);
    EXPECT_TRUE(sleeps.waits().empty());
}

// Where the limit lies: with the clock stepping a second a reading, new data that comes
// with the fifth poll (the clock read 4 s) is taken; none by then, and the reading of 5 s
// ends the wait.
struct HeadingLimitCase {
    const char* name;
    const char* every;  // station 1 delivers every nth sample; the first poll reads sample 1
    int32_t result;
    // Five in both cases: once the poll succeeds, once the limit is reached after it.
    size_t polls;
};

void PrintTo(const HeadingLimitCase& c, std::ostream* out) { *out << c.name; }

class HeadingResetLimit : public ConfigureRun,
                          public ::testing::WithParamInterface<HeadingLimitCase> {};

TEST_P(HeadingResetLimit, NewDataBeforeTheFiveSecondsIsTakenAndNoneAfter) {
    const HeadingLimitCase& c = GetParam();
    // With "every 1 5" the samples 0, 5, 10 are new. The cycle below uses up sample 0, so the
    // fifth poll reads sample 5 in time. With 6 the new sample would need a sixth poll, which the
    // limit prevents.
    useUnit(std::string("type 1\nmodel 8\nstations 1\nactive 1\nevery 1 ") + c.every + "\n");
    config.add("reset on");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);  // sample 0 is new; the polls start at sample 1
    sim().clearJournal();
    // Must come after the cycle, so that the first reading configure takes is the start of the
    // wait.
    testhost::SteppingClock clock(1000000);
    EXPECT_EQ(configure(), c.result);
    EXPECT_EQ(calls("ISD_GetData").size(), c.polls);
    EXPECT_EQ(calls("ISD_ResetHeading").size(), c.result == 0 ? 0u : 1u);
    // After a success the clock stands at the 4 s read before the fifth poll; a give-up takes one
    // reading more, that of 5 s.
    EXPECT_EQ(clock.lastReading(), 4000000u + (c.result == 0 ? 1000000u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Polls, HeadingResetLimit,
                         ::testing::Values(HeadingLimitCase{"NewAtTheFifthPoll", "5", 2, 5},
                                           HeadingLimitCase{"NewAtTheSixthPoll", "6", 0, 5}),
                         [](const ::testing::TestParamInfo<HeadingLimitCase>& info) {
                             // Becomes part of the test's name, so it must be unique within the
                             // suite and hold no blanks or punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(ConfigureRun, HeadingResetWaitsForNewDataOfStationOne) {
    useUnit("type 1\nmodel 8\nstations 1\nactive 1\nevery 1 4\n");
    config.add("reset on");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);  // sample 0 was new; the next three are not
    sim().clearJournal();
    sleeps.clear();
    EXPECT_EQ(configure(), 2);
    const std::vector<std::string> polls = calls("ISD_GetData");
    ASSERT_EQ(polls.size(), 4u);  // samples 1 to 4; sample 4 is new
    EXPECT_EQ(polls.back(), "ISD_GetData handle=1 -> 1 new=1");
    // One yield after each poll without new data; the fourth poll ends the loop directly.
    EXPECT_EQ(sleeps.yields(), 3u);
    EXPECT_EQ(calls("ISD_ResetHeading").size(), 1u);
}

TEST_F(ConfigureRun, WithoutCaveCoordinatesNoAlignmentIsSentAtConfigureOrStop) {
    useUnit("type 1\nmodel 3\nstations 1\nactive 1\n");
    config.add("cavecoord off");
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(initThenConfigure(), 2);
    EXPECT_TRUE(stop());
    // The journal is not cleared between configure and stop, so this one check covers both.
    EXPECT_TRUE(calls("ISD_SendScript").empty());
    EXPECT_TRUE(sleeps.waits().empty());
    // Configure printed at this debug level too, yet only the line of stop is here: output holds
    // what the latest driver call printed.
    EXPECT_EQ(output, (std::vector<std::string>{"host: DEBUG: VADizav: \"stop\" called."}));
    EXPECT_EQ(sim().control().openCount(), 0);
}

// Alignment texts that cannot be sent are reported but do not fail configure; the second
// text is sent only over a cleared alignment.
struct AlignmentFailureCase {
    const char* fault;
    // Includes the text that failed, since the journal records the attempt.
    std::vector<std::string> sent;
};

void PrintTo(const AlignmentFailureCase& c, std::ostream* out) { *out << oneLine(c.fault); }

class AlignmentFailures : public ConfigureRun,
                          public ::testing::WithParamInterface<AlignmentFailureCase> {};

TEST_P(AlignmentFailures, AreReportedAndConfigureStillSucceeds) {
    useUnit(std::string("type 1\nmodel 3\nstations 1\nactive 1\n") + GetParam().fault);
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(initThenConfigure(), 2);
    EXPECT_EQ(scripts(), GetParam().sent);
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"VADizav: Could not set alignment."});
    const std::vector<std::string> debug = messages("DEBUG");
    const auto failed = std::find(debug.begin(), debug.end(), "VADizav: Setting alignment failed.");
    const auto done = std::find(debug.begin(), debug.end(), "VADizav: Setting alignment done.");
    // Both iterators point into the same vector, so their order is the order of printing. The
    // first check is needed because a missing line would give end().
    EXPECT_NE(failed, debug.end());
    EXPECT_LT(failed, done);
    // The wait of one second takes place even if the first text already failed.
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>{1000});
}

// No "reset on" here, so script 1 is the text that clears the alignment. If it fails, the CAVE
// text is not tried; if script 2 fails, both have been sent.
INSTANTIATE_TEST_SUITE_P(
    Scripts, AlignmentFailures,
    ::testing::Values(AlignmentFailureCase{"fault script 1\n", {kAlignmentReset}},
                      AlignmentFailureCase{"fault script 2\n", {kAlignmentReset, kCaveAlignment}}));

TEST_F(ConfigureRun, StopWithdrawsTheAlignmentAndClosesTheUnit) {
    useUnit("type 1\nmodel 3\nstations 1\nactive 1\n");
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(initThenConfigure(), 2);
    // Drops the texts and waits of configure, which also begin with the alignment reset and would
    // blur the comparison below.
    sim().clearJournal();
    sleeps.clear();
    EXPECT_TRUE(stop());
    EXPECT_EQ(scripts(), (std::vector<std::string>{kAlignmentReset, kDefaultAlignment}));
    // Stop waits 2 seconds in all, where configure waits 1 for its alignment.
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>{2000});
    EXPECT_EQ(calls("ISD_CloseTracker"),
              std::vector<std::string>{"ISD_CloseTracker handle=1 -> 1"});
    EXPECT_EQ(output,
              (std::vector<std::string>{"host: DEBUG: VADizav: \"stop\" called.",
                                        "host: DEBUG: VADizav: Resetting alignment.",
                                        "host: DEBUG: VADizav: Resetting alignment done."}));
}

TEST_F(ConfigureRun, StopIsFalseOnlyWhenTheCalibrationCannotExit) {
    struct Case {
        std::string library;
        bool result;
    };
    // The second library exports only calib_init. The driver thus finds no entry point for the
    // exit, and stop reports false.
    for (const Case& c : {Case{calibProbePath(), true}, Case{calibInitOnlyPath(), false}}) {
        SCOPED_TRACE(c.library);
        // The simulator is shared by both rounds, so the second must not inherit the unit, journal
        // or open count of the first.
        sim().reset();
        useUnit("type 1\nmodel 3\nstations 1\nactive 1\n");
        ConfigTable table;
        table.add("calibration " + c.library).add("cavecoord off");
        CMessageH printer = quietPrinter("host");
        OutputCapture quiet;
        // A driver of its own, with a table and printer that live for one round, because the
        // calibration library is chosen by the configuration. It has to be deleted by hand before
        // they go out of scope.
        CBase* calibrated = createDev(table.get(), &printer);
        ASSERT_NE(calibrated, nullptr);
        DeviceInitInfo info = host.info();
        ASSERT_EQ(calibrated->init(&info), 1);
        // Configure is left out on purpose of the case: stop must also work directly after init.
        EXPECT_EQ(calibrated->stop(), c.result);
        EXPECT_EQ(sim().control().openCount(), 0) << "closed in any case";
        deleteDev(calibrated);
    }
}

}  // namespace
}  // namespace drivertest
