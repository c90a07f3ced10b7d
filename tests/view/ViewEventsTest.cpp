// The event stream's JSON objects: records exactly as --format jsonl writes them, and text
// that is always valid JSON.
#include <gtest/gtest.h>

#include <sstream>

#include "frame/FixedPoint.h"
#include "trackhost/RecordWriter.h"
#include "trackhost/view/ViewEvents.h"

namespace {

TEST(ViewEvents, RecordsAreTheJsonlObjects) {
    TraData tracker{};
    // The words of a record are kept in network order, so the test has to convert them just as a
    // device does.
    tracker.id = toNetworkWord(2);
    tracker.seconds = toNetworkWord(1766070000);
    tracker.microseconds = toNetworkWord(120000);
    tracker.x = encodePose(1.5f);
    tracker.roll = encodePose(-30.25f);
    ConData controller{};
    // Two valuators are announced but only the first is set; the second stays zero and must still
    // appear, as 0.000.
    controller.valuatorCount = toNetworkWord(2);
    controller.buttonCount = toNetworkWord(3);
    controller.buttonBytes = 4;
    controller.valuators[0] = encodeValuator(-0.5f);
    // The bits are 101 in binary, and buttons are numbered from 1 at the lowest bit, so buttons 1
    // and 3 are pressed.
    controller.buttons[0] = 0x5;

    std::ostringstream jsonl;
    RecordWriter writer(jsonl, RecordFormat::jsonl);
    writer.writeTracker(7, 2, tracker);
    writer.writeController(7, 1, controller);
    // The writer ends each object with a line feed and the event functions do not, so the line
    // feeds are added here before comparing.
    EXPECT_EQ(trackerEvent(7, 2, tracker) + "\n" + controllerEvent(7, 1, controller) + "\n",
              jsonl.str());
    // The text is also written out in full: the comparison above would still hold if the writer
    // and the event changed together.
    EXPECT_EQ(controllerEvent(7, 1, controller),
              "{\"cycle\":7,\"kind\":\"controller\",\"record\":1,\"time\":0.000000,"
              "\"valuators\":[-0.500,0.000],\"buttons\":[1,3]}");
}

TEST(ViewEvents, TextIsValidJson) {
    // The NUL case gives its length, 9, because a plain literal would end at the NUL. Valid UTF-8
    // passes unchanged, while bytes that form no character become U+FFFD: one for a lone 0xff or a
    // cut sequence, and one for each of the two bytes of an overlong form.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"tab\tline\nend", "\"tab\\tline\\nend\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xc3", "\"cut \\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.first), c.second) << c.second;
}

TEST(ViewEvents, FiguresAndSetup) {
    RecordHealth::Figures figures;
    figures.updates = 98;
    // The rate is written with one decimal and the times with three, so 49.34 becomes 49.3 and
    // 0.0214 becomes 0.021.
    figures.perSecond = 49.34;
    figures.longestGap = 0.0214;
    figures.sinceLast = 0.004;
    EXPECT_EQ(healthEvent(RecordHealth::controller, 3, figures),
              "{\"kind\":\"health\",\"of\":\"controller\",\"record\":3,\"updates\":98,"
              "\"perSecond\":49.3,\"longestGap\":0.021,\"sinceLast\":0.004}");
    ViewSettings settings;
    // Settings as constructed have no room, which the page receives as null. The quotes in the
    // device's name check that it goes through the same escaping as other text.
    EXPECT_EQ(setupEvent("cave \"A\"", settings),
              "{\"kind\":\"setup\",\"device\":\"cave \\\"A\\\"\",\"room\":null}");
    settings.roomGiven = true;
    settings.roomWidth = 10;
    settings.roomHeight = 8;
    settings.roomDepth = 12.5;
    EXPECT_EQ(setupEvent("d", settings),
              "{\"kind\":\"setup\",\"device\":\"d\",\"room\":{\"width\":10.000,"
              "\"height\":8.000,\"depth\":12.500}}");
    // Each event is one "data: " line closed by an empty line, which is how an event stream marks
    // the end of an event.
    std::string stream;
    appendEvent(stream, messageEvent("a: INFO: b"));
    EXPECT_EQ(stream, "data: {\"kind\":\"message\",\"text\":\"a: INFO: b\"}\n\n");
}

}  // namespace
