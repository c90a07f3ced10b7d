// init: the driver's own option lines, opening and identifying the unit, station
// discovery, the settings and the room reserved in the host's storages.
#include <algorithm>

#include "driver/unitclient/IsdApi.h"
#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

// Four stations of which only 1 and 2 are active, so a successful init finds two trackers. Tests
// that are not about discovery share this unit.
const char* const kTwoStationUnit = "type 1\nmodel 3\nstations 4\nactive 1 2\n";

using InitTest = DriverTest;

// Pins the defaults: with no option line the unit is opened on port 0 without verbose output, no
// reset is announced and all eight controllers are off.
TEST_F(InitTest, EmptyTableOpensPortZeroQuietlyWithoutResetOrWands) {
    useUnit(kTwoStationUnit);
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_EQ(
        calls("ISD_OpenTracker"),
        std::vector<std::string>{"ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 1"});
    EXPECT_EQ(
        calls("ISD_GetTrackerConfig"),
        std::vector<std::string>{"ISD_GetTrackerConfig handle=1 verbose=0 -> 1 type=1 model=3"});
    // messages strips the printer's prefix but keeps the padding, so the blanks before each colon
    // are part of what is compared.
    const std::vector<std::string> info = messages("INFO");
    EXPECT_NE(std::find(info.begin(), info.end(), "RESET                 : No"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(),
                        "CONTROLLER(S)         : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF"),
              info.end());
    EXPECT_TRUE(messages("ERROR").empty());
    EXPECT_EQ(configure(), 2);  // no wand: the configured result stays 2
}

TEST_F(InitTest, PortArgumentIsEchoedOnItsOwnLineAndReadAsOctal) {
    // The leading 0 makes the argument octal: 010 is 1 * 8 + 0 = 8, which both the open call and
    // the summary have to show.
    useUnit(kTwoStationUnit);
    config.add("port 010");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_FALSE(output.empty());
    // The echo is the bare argument as written, without the printer's prefix, and comes before any
    // other output of init. That is why it is looked up in output and not through messages.
    EXPECT_EQ(output[0], "010");
    EXPECT_EQ(
        calls("ISD_OpenTracker"),
        std::vector<std::string>{"ISD_OpenTracker window=0 port=8 infoscreen=0 verbose=0 -> 1"});
    const std::vector<std::string> info = messages("INFO");
    EXPECT_NE(std::find(info.begin(), info.end(), "SERIAL PORT           : 8"), info.end());
}

// The port is read with toInteger: decimal, 0x hexadecimal or 0-prefixed octal, as far as
// it reads; only a word that reads 0 is refused (OptionErrors).
TEST_F(InitTest, PortIsReadAsFarAsItIsANumber) {
    struct Case {
        const char* text;
        int port;
    };
    // Reading stops at the first character that does not fit: "1abc" gives 1, and "0x10" gives 16
    // because of its prefix.
    for (const Case& c : {Case{"1abc", 1}, Case{"0x10", 16}, Case{"-0", 0}, Case{" 7", 7}}) {
        SCOPED_TRACE(c.text);
        // The journal would otherwise still hold the opens of earlier cases, and the check for
        // exactly one open below would fail from the second case on.
        sim().reset();
        useUnit(kTwoStationUnit);
        ConfigTable table;
        table.add(std::string("port ") + c.text);
        // Each case needs a device of its own with its own table, so the fixture's device and
        // config are left alone here.
        CBase* portDevice = nullptr;
        {
            OutputCapture quiet;
            portDevice = createDev(table.get(), &hostPrinter);
            ASSERT_NE(portDevice, nullptr);
            DeviceInitInfo info = host.info();
            EXPECT_EQ(portDevice->init(&info), 1);
            // The device is deleted while its table still exists and while output is still
            // captured, so nothing it prints on the way out reaches the test log.
            deleteDev(portDevice);
        }
        const std::vector<std::string> opens = calls("ISD_OpenTracker");
        ASSERT_EQ(opens.size(), 1u);
        // The blank after the number matters: without it an expected port=1 would also be found in
        // port=16.
        EXPECT_NE(opens[0].find(" port=" + std::to_string(c.port) + " "), std::string::npos)
            << opens[0];
    }
}

TEST_F(InitTest, AppliedOptionsReachTheUnitAndTheSummary) {
    useUnit(kTwoStationUnit);
    // The mixed spellings are deliberate input: keywords and on/off words have to be accepted in
    // any of these cases, and "wand" has to work like "wands".
    config.add("SerialPort 3").add("VERBOSE on").add("reset ON").add("wand 1 0 0 1 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    // A line the device has applied is marked consumed in the host's table, here the four lines at
    // index 0 to 3.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(config.consumed(i)) << "line " << i + 1;
    EXPECT_EQ(
        calls("ISD_OpenTracker"),
        std::vector<std::string>{"ISD_OpenTracker window=0 port=3 infoscreen=0 verbose=1 -> 1"});
    // The verbose setting has to reach the station queries too and not only the open call, hence
    // verbose=1 here.
    EXPECT_EQ(calls("ISD_GetStationConfig").front(),
              "ISD_GetStationConfig handle=1 station=1 verbose=1 -> 1 active=1");
    const std::vector<std::string> info = messages("INFO");
    // Wands 1 and 4 are enabled, which makes two controllers. With active tracker stations as
    // well, the data type names both kinds.
    for (const char* line :
         {"RESET                 : Yes", "NUMBER OF CONTROLLERS : 2",
          "DATA TYPE             : Tracker/Controller",
          "CONTROLLER(S)         : 1:ON 2:OFF 3:OFF 4:ON 5:OFF 6:OFF 7:OFF 8:OFF"}) {
        EXPECT_NE(std::find(info.begin(), info.end(), line), info.end()) << line;
    }
    EXPECT_EQ(configure(), 1);  // a wand makes configure give 1
}

// A later controller line replaces an earlier one instead of adding to it. Wands 1 and 2 from the
// first line are gone, leaving wand 7 alone.
TEST_F(InitTest, TheLastControllerLineDecides) {
    useUnit(kTwoStationUnit);
    config.add("wands 1 1 0 0 0 0 0 0").add("controllers 0 0 0 0 0 0 1 0");
    ASSERT_EQ(createAndInit(), 1);
    const std::vector<std::string> info = messages("INFO");
    EXPECT_NE(std::find(info.begin(), info.end(), "NUMBER OF CONTROLLERS : 1"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(),
                        "CONTROLLER(S)         : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:ON 8:OFF"),
              info.end());
    // The room reserved in the host's storage follows the final setting too: one record, where
    // summing both lines would give three.
    EXPECT_EQ(host.controllers.count(), 1u);
}

// configure gives 1 while a wand is enabled and 2 when none is, after the last controller
// line, however many wands earlier lines enabled.
struct ConfigureResultCase {
    // The option lines are added in this order; an empty list leaves the table empty.
    std::vector<const char*> lines;
    int32_t result;
};

void PrintTo(const ConfigureResultCase& c, std::ostream* out) {
    for (const char* line : c.lines) *out << '"' << line << "\" ";
}

class ConfigureResult : public DriverTest,
                        public ::testing::WithParamInterface<ConfigureResultCase> {};

TEST_P(ConfigureResult, FollowsTheControllersFinallyEnabled) {
    useUnit(kTwoStationUnit);
    for (const char* line : GetParam().lines) config.add(line);
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_EQ(configure(), GetParam().result);
}

// The fourth case enables wand 1 and then switches everything off, so the result falls back to 2.
// The last one goes from two wands to none to wand 8 and gives 1, which also shows that the
// different keywords set the same switches.
INSTANTIATE_TEST_SUITE_P(
    ControllerLines, ConfigureResult,
    ::testing::Values(ConfigureResultCase{{}, 2}, ConfigureResultCase{{"wands 0 0 0 0 0 0 0 0"}, 2},
                      ConfigureResultCase{{"wands 0 0 0 1 0 0 0 0"}, 1},
                      ConfigureResultCase{{"wands 1 0 0 0 0 0 0 0", "wands 0 0 0 0 0 0 0 0"}, 2},
                      ConfigureResultCase{{"wand 1 1 0 0 0 0 0 0", "controller 0 0 0 0 0 0 0 0",
                                           "controllers 0 0 0 0 0 0 0 1"},
                                          1}));

// Every bad line of the driver's own options is reported with its line number, and init
// fails before the hardware is touched.
struct OptionErrorCase {
    // The line is added as the table's only entry, and report is the full error text without the
    // printer's prefix.
    const char* line;
    const char* report;
};

void PrintTo(const OptionErrorCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class OptionErrors : public DriverTest, public ::testing::WithParamInterface<OptionErrorCase> {};

TEST_P(OptionErrors, AreReportedAndFailBeforeOpening) {
    useUnit(kTwoStationUnit);
    // Line number 12 differs from the entry's position in the table, so a report that counted
    // entries instead of using the host's number would be caught.
    config.add(GetParam().line, 12);
    EXPECT_EQ(createAndInit(), -1);
    // Comparing the whole list also rules out a second, follow-up error for the same line.
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{GetParam().report});
    // A refused line stays unconsumed, unlike the applied ones in
    // AppliedOptionsReachTheUnitAndTheSummary.
    EXPECT_FALSE(config.consumed(0));
    EXPECT_TRUE(calls("ISD_OpenTracker").empty());
}

// Too few arguments, too many, and a bad value each have their own wording. Position takes a
// station from 1 to 8, so 0 and 9 are both refused. 1e999 is too large even for a double, while
// -1e39 fits a double but lies beyond a float's limit of about 3.4e38. Reports name the option in
// a fixed form whatever keyword the line used, so "wand" and "Controller" both appear as
// Controller(s).
INSTANTIATE_TEST_SUITE_P(
    DriverOptions, OptionErrors,
    ::testing::Values(
        OptionErrorCase{"port", "VADizav: Incomplete option line found for SerialPort at line 12."},
        OptionErrorCase{"serialport 1 2",
                        "VADizav: Too many args found for SerialPort at line 12."},
        OptionErrorCase{"verbose maybe", "VADizav: Invalid string found for Verbose at line 12."},
        OptionErrorCase{"reset", "VADizav: Incomplete option line found for Reset at line 12."},
        OptionErrorCase{"reset 1", "VADizav: Invalid string found for Reset at line 12."},
        OptionErrorCase{"position 9 0 0 0", "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 0 0 0 0", "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 1 a 0 0", "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 1 0 0 nan",
                        "VADizav: Invalid arg found for Position at line 12."},
        // Infinities, NaNs and values beyond a float's range, written any way.
        OptionErrorCase{"position 1 -inf 0 0",
                        "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 2 0 1e999 0",
                        "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 3 0 0 -1e39",
                        "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"position 4 +NAN 0 0",
                        "VADizav: Invalid arg found for Position at line 12."},
        OptionErrorCase{"port abc", "VADizav: Invalid arg found for SerialPort at line 12."},
        OptionErrorCase{"serialport x1", "VADizav: Invalid arg found for SerialPort at line 12."},
        OptionErrorCase{"position 1 0 0",
                        "VADizav: Incomplete option line found for Position at line 12."},
        OptionErrorCase{"wands 1 0 2 0 0 0 0 0",
                        "VADizav: Invalid arg found for Controller(s) at line 12."},
        OptionErrorCase{"wand 1 0 0 0 0 0 0 x",
                        "VADizav: Invalid arg found for Controller(s) at line 12."},
        OptionErrorCase{"wand 1 0",
                        "VADizav: Incomplete option line found for Controller(s) at line 12, "
                        "requires 8 arguments."},
        OptionErrorCase{
            "Controller 1 0 0 0 0 0 0 0 1",
            "VADizav: Too many args found for Controller(s) at line 12, requires 8 arguments."}));

// One bad line must not stop the reading: the line between the two bad ones is still applied, and
// both errors appear in table order, though init as a whole fails.
TEST_F(InitTest, EveryBadLineIsReportedAndGoodLinesAreStillApplied) {
    useUnit(kTwoStationUnit);
    config.add("verbose maybe", 3).add("reset on", 4).add("position 1 a 0 0", 5);
    EXPECT_EQ(createAndInit(), -1);
    EXPECT_EQ(messages("ERROR"),
              (std::vector<std::string>{"VADizav: Invalid string found for Verbose at line 3.",
                                        "VADizav: Invalid arg found for Position at line 5."}));
    EXPECT_FALSE(config.consumed(0));
    EXPECT_TRUE(config.consumed(1));
    EXPECT_FALSE(config.consumed(2));
}

// Discovery: a precision-series unit other than the InertiaCubes is asked for each of its
// stations (at most the eight the records hold); every other unit for station 1 only.
struct DiscoveryCase {
    // The unit is a scenario for the simulator. sensors and trackerOrder are the parts of two
    // summary lines after the colon, including the leading blank; in trackerOrder "3->2" means
    // that station 3 delivers into record 2.
    const char* unit;
    int stationsAsked;
    const char* sensors;
    const char* trackerOrder;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << oneLine(c.unit); }

class Discovery : public DriverTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(Discovery, AsksTheStationsOfItsKindAndNumbersTheActiveOnes) {
    const DiscoveryCase& c = GetParam();
    useUnit(c.unit);
    ASSERT_EQ(createAndInit(), 1);
    const std::vector<std::string> asked = calls("ISD_GetStationConfig");
    // The count has to be right before the loop below may index the journal lines up to
    // stationsAsked.
    ASSERT_EQ(asked.size(), static_cast<size_t>(c.stationsAsked));
    // The queries have to come in station order, starting at 1, with no station skipped or asked
    // twice.
    for (int s = 1; s <= c.stationsAsked; ++s) {
        const std::string start =
            "ISD_GetStationConfig handle=1 station=" + std::to_string(s) + " ";
        EXPECT_EQ(asked[s - 1].compare(0, start.size(), start), 0) << asked[s - 1];
    }
    const std::vector<std::string> info = messages("INFO");
    EXPECT_NE(
        std::find(info.begin(), info.end(), std::string("SENSOR(S)             :") + c.sensors),
        info.end());
    EXPECT_NE(std::find(info.begin(), info.end(),
                        std::string("                      :") + c.trackerOrder),
              info.end());
}

// In the first case stations 1 and 3 are active, so station 3 gets record 2: records are numbered
// without gaps. With twelve stations the queries stop at 8. Models 8 and 9 and the type 2 unit are
// asked for station 1 only, so their active station 2 is reported as OFF and gets no record.
INSTANTIATE_TEST_SUITE_P(
    UnitKinds, Discovery,
    ::testing::Values(DiscoveryCase{"type 1\nmodel 3\nstations 4\nactive 1 3\n", 4,
                                    " 1:ON 2:OFF 3:ON 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF", " 1->1 3->2"},
                      DiscoveryCase{"type 1\nmodel 1\nstations 8\nactive 2 8\n", 8,
                                    " 1:OFF 2:ON 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:ON", " 2->1 8->2"},
                      // More stations than the records hold: stations 1 to 8 only.
                      DiscoveryCase{"type 1\nmodel 10\nstations 12\nactive 1 8\n", 8,
                                    " 1:ON 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:ON", " 1->1 8->2"},
                      DiscoveryCase{"type 1\nmodel 8\nstations 4\nactive 1 2\n", 1,
                                    " 1:ON 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF", " 1->1"},
                      DiscoveryCase{"type 1\nmodel 9\nstations 2\nactive 1 2\n", 1,
                                    " 1:ON 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF", " 1->1"},
                      DiscoveryCase{"type 2\nmodel 5\nstations 3\nactive 1 2\n", 1,
                                    " 1:ON 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF", " 1->1"}));

TEST_F(InitTest, DebugOutputNamesTheStepsAndWaitsTwiceAfterOpening) {
    // Only station 2 is active, so the expected lines cover both the inactive and the active
    // wording.
    useUnit("type 1\nmodel 3\nstations 2\nactive 2\n");
    // The device's own printer runs at component level 1, so this host level is enough to turn its
    // DEBUG lines on.
    hostPrinter.debugLevel = 1;
    ASSERT_EQ(createAndInit(), 1);
    const std::vector<std::string> debug = messages("DEBUG");
    std::vector<std::string> expectedStart = {
        "VADizav: \"init\" called.",
        "VADizav: Attempting to open port: 0",
    };
    // The open loads the vendor library, whose loader says where it found each entry point.
    for (const char* name : isd::kEntryPointNames) {
        expectedStart.push_back(std::string("VendorLibrary: ") + name + " found as " + name + ".");
    }
    expectedStart.insert(
        expectedStart.end(),
        {
            "VADizav: ISD_OpenTracker() returned: 1",
            "VADizav: ISD_GetTrackerConfig() returned successfully.",
            "VADizav: ISD_GetSystemHardwareInfo() returned successfully.",
            "VADizav: max available stations: 2",
            "VADizav: TrackerType: ISD_PRECISION_SERIES but not ISD_ICUBE2 or ISD_ICUBE2_PRO",
            "VADizav: Station: 1 is inactive",
            "VADizav: Station: 2 is active",
        });
    // Guards the next statement, which would otherwise step past the end of debug when too few
    // lines were printed.
    ASSERT_GE(debug.size(), expectedStart.size());
    // Only the beginning is compared, so DEBUG lines that follow station discovery may change
    // without breaking this test.
    EXPECT_EQ(std::vector<std::string>(debug.begin(), debug.begin() + expectedStart.size()),
              expectedStart);
    // The waits are recorded and not spent, so the two pauses of 2000 ms cost the test no time.
    EXPECT_EQ(sleeps.waits(), (std::vector<uint32_t>{2000, 2000}));
}

TEST_F(InitTest, WithoutDebugOutputInitWaitsOnce) {
    useUnit(kTwoStationUnit);
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_TRUE(messages("DEBUG").empty());
    // The same init with debug output on waits twice; here a single pause of 2000 ms remains.
    EXPECT_EQ(sleeps.waits(), std::vector<uint32_t>{2000});
}

// The device's records follow those already in the host's storages.
TEST_F(InitTest, RecordsAreNumberedAfterThoseAlreadyInTheStorages) {
    // Poses away from the origin: a record equal to a new one is not a change.
    useUnit(std::string(kTwoStationUnit) + "pose 1 0 0 1 0 0 0\npose 2 0 0 2 0 0 0\n");
    // Stands for other devices that have already reserved records: two trackers and five
    // controllers.
    host.trackers.setCount(2);
    host.controllers.setCount(5);
    config.add("wands 0 1 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    // Two active stations raise the tracker count from 2 to 4, and the one wand raises the
    // controller count from 5 to 6.
    EXPECT_EQ(host.trackers.count(), 4u);
    EXPECT_EQ(host.controllers.count(), 6u);
    const std::vector<std::string> info = messages("INFO");
    EXPECT_NE(std::find(info.begin(), info.end(), "                      : 1->3 2->4"), info.end());
    // The wand of station 2 lands in record 6, so a station's number and its record number are
    // independent of each other.
    EXPECT_NE(std::find(info.begin(), info.end(), "                      : 2->6"), info.end());

    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(3).id), 3);
    EXPECT_EQ(word(traRecord(4).id), 4);
    EXPECT_EQ(word(conRecord(6).id), 6);
    // Record n has bit n - 1, and the lowest records lie in the last byte in memory. Records 3 and
    // 4 give 0x04 + 0x08 = 0x0C, and controller record 6 gives 0x20. Bits of records that belong
    // to others stay clear.
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0, 0x0C}));
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 0x20}));
}

// Unlike a bad line of the driver's own options, an unknown keyword is noticed only once all
// options have been read, when the unit is already open. The failure path therefore has to close
// it again.
TEST_F(InitTest, UnknownOptionFailsAfterItsReportAndClosesTheUnit) {
    useUnit(kTwoStationUnit);
    config.add("bogus 1", 7);
    EXPECT_EQ(createAndInit(), -1);
    EXPECT_EQ(messages("ERROR"),
              (std::vector<std::string>{"CConfigH: Unknown option \"bogus\" found at line 7.",
                                        "VADizav: CConfigH::checkIfConfigCompleted() failed."}));
    EXPECT_EQ(sim().control().openCount(), 0);
}

// Each failure of the unit is its own message; a unit that was opened is closed again so
// that a host that retries finds it free.
struct HardwareFailureCase {
    // The unit is a simulator scenario; its fault lines make the named call fail or, with
    // "invalid", deliver unusable data.
    const char* unit;
    const char* options;  // one driver line, or empty
    const char* message;
    // Tells whether the open itself succeeded, and so whether exactly one ISD_CloseTracker call is
    // due.
    bool opened;
};

void PrintTo(const HardwareFailureCase& c, std::ostream* out) {
    *out << oneLine(c.unit);
    if (c.options[0] != '\0') *out << " | option " << c.options;
}

class HardwareFailures : public DriverTest,
                         public ::testing::WithParamInterface<HardwareFailureCase> {};

TEST_P(HardwareFailures, AreReportedAndLeaveNoUnitOpen) {
    const HardwareFailureCase& c = GetParam();
    useUnit(c.unit);
    if (c.options[0] != '\0') config.add(c.options);
    EXPECT_EQ(createAndInit(), -1);
    EXPECT_EQ(messages("ERROR"), std::vector<std::string>{c.message});
    EXPECT_EQ(sim().control().openCount(), 0);
    // openCount alone would not show a close call for a unit that never opened, so the number of
    // close calls is checked as well.
    EXPECT_EQ(calls("ISD_CloseTracker").size(), c.opened ? 1u : 0u);
    // The summary is framed by dashed lines, so finding none of them shows that init gave up
    // before printing it.
    EXPECT_TRUE(linesContaining(output, "-----------------------").empty()) << "no summary";
}

// In the second case the unit sits on port 2 while the option asks for port 1, so the open finds
// nothing. Station 3 of the getstation case is not active, yet its failed query still fails init.
// The model 8 unit is asked for station 1 only, so the fault is placed there.
INSTANTIATE_TEST_SUITE_P(
    UnitFaults, HardwareFailures,
    ::testing::Values(
        HardwareFailureCase{"fault open\n", "", "VADizav: could not detect any device.", false},
        HardwareFailureCase{"port 2\n", "port 1", "VADizav: could not detect any device.", false},
        HardwareFailureCase{"fault trackerconfig\n", "", "VADizav: ISD_GetTrackerConfig failed.",
                            true},
        HardwareFailureCase{"fault hardwareinfo\n", "",
                            "VADizav: ISD_GetSystemHardwareInfo failed.", true},
        HardwareFailureCase{"fault hardwareinfo invalid\n", "",
                            "VADizav: unable to detect valid hardware info.", true},
        HardwareFailureCase{"fault trackerconfig invalid\n", "",
                            "VADizav: detected uninitialized device.", true},
        HardwareFailureCase{"stations 4\nactive 1 2\nfault getstation 3\n", "",
                            "VADizav: ISD_GetStationConfig() failed for station 3", true},
        HardwareFailureCase{"model 8\nfault getstation 1\n", "",
                            "VADizav: ISD_GetStationConfig() failed for station 1", true},
        // Neither a tracker station nor a wand: the device would deliver nothing.
        HardwareFailureCase{"stations 4\nactive none\n", "", "VADizav: no active station found.",
                            true}));

TEST_F(InitTest, UpdateLookUpTableFailureFollowsTheSettingsReport) {
    useUnit(kTwoStationUnit);
    // Station 9 is outside the range of 1 to 8. The settings report the bad line themselves,
    // without the device's name in front, and the device then adds its own error.
    config.add("sensoroffset 9 0 0 1", 4);
    EXPECT_EQ(createAndInit(), -1);
    EXPECT_EQ(messages("ERROR"),
              (std::vector<std::string>{"Invalid tracker ID found for SensorOffset at line 4.",
                                        "VADizav: updateLookUpTable failed"}));
    EXPECT_EQ(sim().control().openCount(), 0);
}

TEST_F(InitTest, MissingStoragesAreReported) {
    useUnit(kTwoStationUnit);
    // With a wand enabled and two stations active the device needs both storages, so either
    // missing pointer has to fail init.
    config.add("wands 1 0 0 0 0 0 0 0");
    ASSERT_NE(create(&hostPrinter), nullptr);
    // The init helper passes the host's complete record, so this test fills its own copy and calls
    // the device directly.
    DeviceInitInfo info = host.info();
    info.trackerStorage = nullptr;
    {
        OutputCapture capture;
        EXPECT_EQ(device->init(&info), -1);
        // Storing the lines in output lets messages work on them just as after a helper call.
        output = capture.lines();
    }
    EXPECT_EQ(messages("ERROR"),
              std::vector<std::string>{"VADizav: tracker data storage pointer is empty."});

    // Starts again from a full record, so that only the controller storage is missing in the
    // second attempt. The same device is used for both, which also shows that it can be
    // initialised again after the first failure.
    info = host.info();
    info.controllerStorage = nullptr;
    {
        OutputCapture capture;
        EXPECT_EQ(device->init(&info), -1);
        output = capture.lines();
    }
    EXPECT_EQ(messages("ERROR"),
              std::vector<std::string>{"VADizav: controller data storage pointer is empty."});
    EXPECT_EQ(sim().control().openCount(), 0);
}

// Wands on a unit without an active tracker station: the device works without tracker
// settings, and nothing that needs them is done.
TEST_F(InitTest, WandsWithoutTrackerStationsNeedNoTrackerSettings) {
    // No station is active, so the enabled wand is the only reason init succeeds; without one the
    // same unit ends in "no active station found" (HardwareFailures).
    useUnit("stations 4\nactive none\n");
    config.add("wands 0 1 0 0 0 0 0 0");
    DeviceInitInfo info = host.info();
    // The missing tracker storage is accepted here because no tracker record is needed, while
    // MissingStoragesAreReported expects an error for it.
    info.trackerStorage = nullptr;
    ASSERT_NE(create(&hostPrinter), nullptr);
    {
        OutputCapture capture;
        ASSERT_EQ(device->init(&info), 1);
        output = capture.lines();
    }
    const std::vector<std::string> info1 = messages("INFO");
    EXPECT_NE(std::find(info1.begin(), info1.end(), "DATA TYPE             : Controller"),
              info1.end());
    // The summary leaves out the line on CAVE coordinates, since that belongs to the tracker
    // settings.
    EXPECT_TRUE(linesContaining(output, "CAVE COORDINATES").empty());

    EXPECT_EQ(configure(), 1);
    EXPECT_EQ(cycle(), 1);
    EXPECT_EQ(word(conRecord(1).id), 1);
    EXPECT_EQ(word(conRecord(1).valuators[0]), -1000);  // an inactive station reads all zero
    EXPECT_TRUE(stop());
    EXPECT_TRUE(calls("ISD_SendScript").empty()) << "no CAVE alignment without tracker settings";
    // Checked after stop, which has to close the unit.
    EXPECT_EQ(sim().control().openCount(), 0);
}

TEST_F(InitTest, CalibrationLibraryThatCannotStartFailsInitAfterTheSummary) {
    useUnit(kTwoStationUnit);
    config.add("calibration no-such-calibration-library");
    EXPECT_EQ(createAndInit(), -1);
    const std::vector<std::string> errors = messages("ERROR");
    // Guards the call of back below, which has no meaning on an empty list.
    ASSERT_FALSE(errors.empty());
    // Only the last error is pinned down; those before it may vary with how the library failed to
    // load.
    EXPECT_EQ(errors.back(), "VADizav: CConfigH::checkIfConfigCompleted() failed.");
    // A missing line makes find return end(), and the comparison below then fails as well, so the
    // test also proves that the summary was printed at all.
    const auto summaryEnd =
        std::find(output.begin(), output.end(), "host: INFO: -----------------------");
    const auto failure =
        std::find(output.begin(), output.end(),
                  "host: ERROR: VADizav: CConfigH::checkIfConfigCompleted() failed.");
    EXPECT_LT(summaryEnd, failure) << "the summary is printed before the calibration starts";
    EXPECT_EQ(sim().control().openCount(), 0);
}

TEST_F(InitTest, InitCanBeRetriedAfterAFailureOfTheUnit) {
    useUnit("fault trackerconfig\n");
    ASSERT_EQ(createAndInit(), -1);
    useUnit(kTwoStationUnit);
    // Calls init again on the same device without a new createDev, as a host that retries does.
    EXPECT_EQ(init(), 1);
    EXPECT_EQ(sim().control().openCount(), 1) << "the first attempt left no unit open";
}

}  // namespace
}  // namespace drivertest
