// printInfo: the device summary, followed by the tracker and controller settings summaries.
#include "driver/VADizav.h"
#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

using SummaryTest = DriverTest;

// Builds the expected output from bare summary lines by putting the host printer's prefix before
// each. An empty line stays empty, since the blank line after the transmitter matrix is expected
// without a prefix.
std::vector<std::string> prefixed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(line.empty() ? line : "host: INFO: " + line);
    return out;
}

// Stations 1 and 2 of four are active, which gives two trackers and ON for sensors 1 and 2. The
// sensor and controller lines still list eight entries, whatever the unit's station count. With no
// wands there is no controller count, controller order, valuator or button line.
TEST_F(SummaryTest, TrackerOnlyUnit) {
    useUnit("type 1\nmodel 3\nstations 4\nactive 1 2\n");
    config.add("port 1");
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_TRUE(printInfo());
    // Whole vectors are compared, so a missing, extra or reordered line fails as surely as a wrong
    // value.
    EXPECT_EQ(output, prefixed({
                          "DEVICE NAME           : tracker1",
                          "DEVICE TYPE           : IS-900 Series",
                          "VERSION               : 5.5",
                          "DATA TYPE             : Tracker",
                          "SERIAL PORT           : 1",
                          "RESET                 : No",
                          "NUMBER OF DEVICES     : 1",
                          "NUMBER OF TRACKERS    : 2",
                          "SENSOR(S)             : 1:ON 2:ON 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "CONTROLLER(S)         : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "CAVE COORDINATES      : Used",
                          "TRACKER ORDER         : <Real tra> -> <Output tra>",
                          "                      : 1->1 2->2",
                          "-----------------------",
                      }));
}

// The reverse case: no station is active, so the tracker count, CAVE coordinates and tracker order
// lines must all be absent, while the sensor line remains with every entry OFF.
TEST_F(SummaryTest, UnitWithWandsOnly) {
    useUnit("type 2\nmodel 5\nstations 1\nactive none\n");
    // The wands line holds one flag per station. Flags 1 and 3 are set, so the real controllers
    // are 1 and 3, and the output numbers close the gap: 1->1 and 3->2.
    config.add("wands 1 0 1 0 0 0 0 0").add("reset on");
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_TRUE(printInfo());
    // The valuator and button lines come once per controller, labelled with its real number, so
    // the second group starts with 3 and not with its output number 2. Scales read 1X here because
    // no matrix has been printed before them to switch on three decimals.
    EXPECT_EQ(output, prefixed({
                          "DEVICE NAME           : tracker1",
                          "DEVICE TYPE           : InterTrax2",
                          "VERSION               : 5.5",
                          "DATA TYPE             : Controller",
                          "SERIAL PORT           : 0",
                          "RESET                 : Yes",
                          "NUMBER OF DEVICES     : 1",
                          "NUMBER OF CONTROLLERS : 2",
                          "SENSOR(S)             : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "CONTROLLER(S)         : 1:ON 2:OFF 3:ON 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "CONTROLLER ORDER      : <Real con> -> <Output con>",
                          "                      : 1->1 3->2",
                          "VALUATOR ORDER(SCALE) : <Real val> -> <Output val>",
                          "                      : 1: 1->1(1X) 2->2(1X)",
                          "BUTTON ORDER          : <Real but> -> <Output but>",
                          "                      : 1: 1->1 2->2 3->3 4->4 5->5 6->6 7->7 8->8",
                          "VALUATOR ORDER(SCALE) : <Real val> -> <Output val>",
                          "                      : 3: 1->1(1X) 2->2(1X)",
                          "BUTTON ORDER          : <Real but> -> <Output but>",
                          "                      : 3: 1->1 2->2 3->3 4->4 5->5 6->6 7->7 8->8",
                          "-----------------------",
                      }));
}

// Both settings summaries; the tracker summary's matrix leaves fixed notation with three
// decimals for the controller summary that follows it.
TEST_F(SummaryTest, TrackerAndControllerSettings) {
    useUnit("type 1\nmodel 3\nstations 2\nactive 1 2\n");
    // Wand 2 is the only controller, hence 2->1. The scale entry takes factor 2 and offset 0.5 for
    // valuator 1 of that controller, shown as 2.000X+0.500, while valuator 2 keeps 1.000X. The
    // emulation starts at Z=100 and assigns valuator 1 to X and valuator 2 to Y; the four zeros
    // assign nothing and are left out of the list.
    config.add("wands 0 1 0 0 0 0 0 0")
        .add("transmitteroffset 1 2 3")
        .add("valuatorscale 2 [0,0,2,0.5] 1")
        .add("emulatetracker 2 [0,0,100,0,0,0] 1 2 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    EXPECT_TRUE(printInfo());
    // The order of the lines decides their number format: the offset comes before the matrix and
    // prints as X:1, whereas scales and emulation values come after it and carry three decimals.
    EXPECT_EQ(output,
              prefixed({
                  "DEVICE NAME           : tracker1",
                  "DEVICE TYPE           : IS-900 Series",
                  "VERSION               : 5.5",
                  "DATA TYPE             : Tracker/Controller",
                  "SERIAL PORT           : 0",
                  "RESET                 : No",
                  "NUMBER OF DEVICES     : 1",
                  "NUMBER OF TRACKERS    : 2",
                  "NUMBER OF CONTROLLERS : 1",
                  "SENSOR(S)             : 1:ON 2:ON 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                  "CONTROLLER(S)         : 1:OFF 2:ON 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                  "CAVE COORDINATES      : Used",
                  "TRANSMITTER OFFSET    : X:1 Y:2 Z:3",
                  "TRANSMITTER TRANSFORM : [0][0]: 1.000 [0][1]: 0.000 [0][2]: 0.000",
                  "                      : [1][0]: 0.000 [1][1]: 1.000 [1][2]: 0.000",
                  "                      : [2][0]: 0.000 [2][1]: 0.000 [2][2]: 1.000",
                  "",
                  "TRACKER ORDER         : <Real tra> -> <Output tra>",
                  "                      : 1->1 2->2",
                  "CONTROLLER ORDER      : <Real con> -> <Output con>",
                  "                      : 2->1",
                  "VALUATOR ORDER(SCALE) : <Real val> -> <Output val>",
                  "                      : 2: 1->1(2.000X+0.500) 2->2(1.000X)",
                  "BUTTON ORDER          : <Real but> -> <Output but>",
                  "                      : 2: 1->1 2->2 3->3 4->4 5->5 6->6 7->7 8->8",
                  "TRACKER EMULATION     : 2->tracker[0]",
                  "                      : 2: Init Values: X=0.000 Y=0.000 Z=100.000",
                  "                      : 2: Init Values: Azim=0.000 Elev=0.000 Roll=0.000",
                  "                      : 2: Val Assign : 1->X 2->Y",
                  "-----------------------",
              }));

    // The summary hands standard output back in the format it found.
    EXPECT_TRUE(printInfo());
    // The offset line is the one to check because it precedes the matrix: fixed notation left over
    // from an earlier summary would turn X:1 into X:1.000.
    EXPECT_EQ(output.at(12), "host: INFO: TRANSMITTER OFFSET    : X:1 Y:2 Z:3");
}

// The device is created but never initialised, so name and data type are empty and the model is
// Unknown. The count lines for trackers and controllers and both settings summaries are absent,
// yet printInfo must still succeed and close with the dashed line.
TEST_F(SummaryTest, BeforeInitTheDeviceHasNoNameModelOrData) {
    ASSERT_NE(create(&hostPrinter), nullptr);
    EXPECT_TRUE(printInfo());
    EXPECT_EQ(output, prefixed({
                          "DEVICE NAME           : ",
                          "DEVICE TYPE           : Unknown",
                          "VERSION               : 5.5",
                          "DATA TYPE             : ",
                          "SERIAL PORT           : 0",
                          "RESET                 : No",
                          "NUMBER OF DEVICES     : 1",
                          "SENSOR(S)             : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "CONTROLLER(S)         : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF",
                          "-----------------------",
                      }));
}

TEST(TrackerModelName, NamesTheTenModelsAndNothingElse) {
    // The index is the model number, so model 3 is the IS-900 Series and model 5 the InterTrax2,
    // as in the summaries above. Entries 0 and 11 are the neighbours just outside the valid range
    // 1 to 10.
    const char* const names[] = {"Unknown",          "IS-300 Series",  "IS-600 Series",
                                 "IS-900 Series",    "InterTrax 30",   "InterTrax2",
                                 "InterTraxLS",      "InterTraxLC",    "InertiaCube2",
                                 "InertiaCube2 Pro", "IS-1200 Series", "Unknown"};
    for (uint32_t model = 0; model <= 11; ++model) {
        EXPECT_STREQ(VADizav::trackerModelName(model), names[model]) << model;
    }
    // The largest unsigned value is also what -1 becomes when converted, so a range check done on
    // a signed number, or one lacking an upper bound, would show up here.
    EXPECT_STREQ(VADizav::trackerModelName(0xFFFFFFFFu), "Unknown");
}

}  // namespace
}  // namespace drivertest
