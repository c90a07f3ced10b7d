// The record formats, read back from records encoded as the device encodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "frame/ConData.h"
#include "frame/FixedPoint.h"
#include "frame/TraData.h"
#include "trackhost/RecordWriter.h"

namespace {

// Each field is stored in network byte order, as the device sends it. The expected lines in
// WritesEachFormat spell out these values, so a change here must be followed there in four
// formats.
TraData makeTracker() {
    TraData data;
    data.id = toNetworkWord(3);
    data.seconds = toNetworkWord(1700000000);
    data.microseconds = toNetworkWord(250000);
    data.x = encodePose(1.5f);
    data.y = encodePose(-0.25f);
    data.z = encodePose(5.0f);
    data.azim = encodePose(-90.0f);
    data.elev = encodePose(12.5f);
    // Set as a raw count instead of through encodePose: one count is 0.00001 degrees, so 2 must
    // appear as 0.00002 where five decimals are written and as 0.000 in the table, which shows
    // three.
    data.roll = toNetworkWord(2);  // 0.00002 degrees, the smallest step but one
    return data;
}

// Two valuators and eight buttons, buttons 1 and 8 pressed, and a bit beyond the button
// count that must not be shown.
ConData makeController() {
    ConData data;
    data.id = toNetworkWord(2);
    data.seconds = toNetworkWord(1700000001);
    // 5000 microseconds are 0.005 s, so the fraction must be padded to six digits:
    // 1700000001.005000. Without the padding it would read as half a second.
    data.microseconds = toNetworkWord(5000);
    data.valuatorCount = toNetworkWord(2);
    data.buttonCount = toNetworkWord(8);
    data.valuatorOffset = toNetworkWord(36);
    data.buttonOffset = toNetworkWord(44);
    data.valuators[0] = encodeValuator(-1.0f);
    data.valuators[1] = encodeValuator(0.5f);
    // The lowest bit is the first button: 0x81 sets bits 0 and 7, which are buttons 1 and 8.
    data.buttons[0] = 0x81;
    // Bit 0 of the second byte is button 9. With a button count of 8 the writer has to stop before
    // it, so the expected lines end at 8.
    data.buttons[1] = 0x01;
    return data;
}

// Gives the text one writer produces for cycle 7, tracker record 3 and controller record 2. A null
// record is left out. The numbers are passed beside the records, and the printed record number
// comes from there: a new ConData with no id set still prints as controller 2.
std::string written(RecordFormat format, bool header, const TraData* tracker,
                    const ConData* controller) {
    std::ostringstream out;
    RecordWriter writer(out, format);
    if (header) writer.writeHeader();
    if (tracker != nullptr) writer.writeTracker(7, 3, *tracker);
    if (controller != nullptr) writer.writeController(7, 2, *controller);
    return out.str();
}

TEST(RecordWriter, WritesEachFormat) {
    const TraData tracker = makeTracker();
    const ConData controller = makeController();
    struct FormatCase {
        RecordFormat format;
        std::string expected;
    };
    // The csv and tsv rows have twelve columns whatever the kind of record. A tracker leaves the
    // last two empty, and a controller leaves the six pose columns empty, hence seven separators
    // between its time and its valuators. The jsonl case gets no header line although one is asked
    // for, and its records carry only the keys of their kind.
    const FormatCase cases[] = {
        {RecordFormat::table,
         " cycle  record            x (ft)    y (ft)    z (ft)  azim (deg) elev (deg) roll (deg)\n"
         "     7  tracker 3         1.5000   -0.2500    5.0000     -90.000     12.500      0.000\n"
         "     7  controller 2  valuators  -1.000   0.500   buttons 1 8\n"},
        {RecordFormat::csv,
         "cycle,kind,record,time,x,y,z,azim,elev,roll,valuators,buttons\n"
         "7,tracker,3,1700000000.250000,1.50000,-0.25000,5.00000,-90.00000,12.50000,0.00002,,\n"
         "7,controller,2,1700000001.005000,,,,,,,-1.000 0.500,1 8\n"},
        {RecordFormat::tsv,
         "cycle\tkind\trecord\ttime\tx\ty\tz\tazim\telev\troll\tvaluators\tbuttons\n"
         "7\ttracker\t3\t1700000000.250000\t1.50000\t-0.25000\t5.00000\t-90.00000\t12.50000\t"
         "0.00002\t\t\n"
         "7\tcontroller\t2\t1700000001.005000\t\t\t\t\t\t\t-1.000 0.500\t1 8\n"},
        {RecordFormat::jsonl,
         "{\"cycle\":7,\"kind\":\"tracker\",\"record\":3,\"time\":1700000000.250000,"
         "\"x\":1.50000,\"y\":-0.25000,\"z\":5.00000,\"azim\":-90.00000,\"elev\":12.50000,"
         "\"roll\":0.00002}\n"
         "{\"cycle\":7,\"kind\":\"controller\",\"record\":2,\"time\":1700000001.005000,"
         "\"valuators\":[-1.000,0.500],\"buttons\":[1,8]}\n"},
        {RecordFormat::none, ""},
        {RecordFormat::live, ""},  // LiveView draws it; trackhost's writer writes nothing
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(written(c.format, true, &tracker, &controller), c.expected);
    }
}

TEST(RecordWriter, ControllerWithoutValuatorsOrPressedButtons) {
    ConData controller;  // a new record: no valuators, no buttons
    // The table says "none" for an empty list, so that its columns are not simply blank.
    EXPECT_EQ(written(RecordFormat::table, false, nullptr, &controller),
              "     7  controller 2  valuators none   buttons none\n");
    // The eight commas after the time stand for six pose fields, the valuators and the buttons,
    // all empty, which keeps the row at twelve columns.
    EXPECT_EQ(written(RecordFormat::csv, false, nullptr, &controller),
              "7,controller,2,0.000000,,,,,,,,\n");
    // Both keys stay, with empty arrays, so a reader of the lines can rely on finding them.
    EXPECT_EQ(written(RecordFormat::jsonl, false, nullptr, &controller),
              "{\"cycle\":7,\"kind\":\"controller\",\"record\":2,\"time\":0.000000,"
              "\"valuators\":[],\"buttons\":[]}\n");
}

TEST(RecordWriter, CountsBeyondTheRecordAreBounded) {
    // A record whose counts say more than it holds shows at most 32 of each.
    ConData controller;
    controller.valuatorCount = toNetworkWord(1000);
    // All bits set: a huge count if read as unsigned, a negative one if read as signed. Either way
    // the line must list 32 buttons.
    controller.buttonCount = toNetworkWord(-1);
    // With each bit set, the bound alone decides where the list ends.
    for (auto& byte : controller.buttons) byte = 0xFF;
    const std::string line = written(RecordFormat::jsonl, false, nullptr, &controller);
    EXPECT_NE(line.find("\"buttons\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,"
                        "22,23,24,25,26,27,28,29,30,31,32]"),
              std::string::npos)
        << line;
    // The text is cut at the valuators' key so that the first bracket closing a list is theirs. If
    // the key were absent, substr would throw and the test would fail.
    const std::string valuators = line.substr(line.find("\"valuators\":["));
    // 32 values are parted by 31 commas.
    EXPECT_EQ(std::count(valuators.begin(), valuators.begin() + valuators.find(']'), ','), 31);
}

TEST(RecordWriter, FormatNames) {
    const std::pair<const char*, RecordFormat> names[] = {
        {"table", RecordFormat::table}, {"csv", RecordFormat::csv},
        {"tsv", RecordFormat::tsv},     {"live", RecordFormat::live},
        {"jsonl", RecordFormat::jsonl}, {"none", RecordFormat::none}};
    for (const auto& [name, format] : names) {
        RecordFormat parsed = RecordFormat::none;
        EXPECT_TRUE(parseRecordFormat(name, parsed)) << name;
        EXPECT_EQ(parsed, format) << name;
    }
    // Starts at a value other than none, so that a refused name which still wrote to the output
    // would show. "json" is only the beginning of a known name, and "CSV" differs from one in case
    // alone; both are refused.
    RecordFormat unchanged = RecordFormat::csv;
    EXPECT_FALSE(parseRecordFormat("json", unchanged));
    EXPECT_FALSE(parseRecordFormat("CSV", unchanged));
    EXPECT_EQ(unchanged, RecordFormat::csv);
}

}  // namespace
