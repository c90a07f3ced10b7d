// The event stream's JSON objects: records exactly as --format jsonl writes them, and text
// that is always valid JSON.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "frame/FixedPoint.h"
#include "trackhost/RecordWriter.h"
#include "trackhost/view/ViewEvents.h"

namespace {

// Builds records, figures, settings and a board snapshot by hand and compares the JSON made from
// them with expected text. Records are filled in their encoded form and sent through both
// RecordWriter and the event functions, so the two outputs are held equal. The remaining tests
// cover string escaping, the health, setup, message and run events, and the ids by which a
// reconnecting viewer resumes. No server is started.
TEST(ViewEvents, RecordsAreTheJsonlObjects) {
    TraData tracker{};
    tracker.id = toNetworkWord(2);
    tracker.seconds = toNetworkWord(1766070000);
    tracker.microseconds = toNetworkWord(120000);
    tracker.x = encodePose(1.5f);
    tracker.roll = encodePose(-30.25f);
    ConData controller{};
    controller.valuatorCount = toNetworkWord(2);
    controller.buttonCount = toNetworkWord(3);
    controller.buttonBytes = 4;
    // Two valuators are counted but just the first is set, so the second comes from the
    // zero-initialised record and prints as 0.000.
    controller.valuators[0] = encodeValuator(-0.5f);
    // 0x5 is binary 101: bits 0 and 2 are set, and as buttons are numbered from 1 the event lists
    // 1 and 3.
    controller.buttons[0] = 0x5;

    std::ostringstream jsonl;
    RecordWriter writer(jsonl, RecordFormat::jsonl);
    writer.writeTracker(7, 2, tracker);
    writer.writeController(7, 1, controller);
    // The writer ends each record with a newline while the event functions return the bare object,
    // hence the added newlines.
    EXPECT_EQ(trackerEvent(7, 2, tracker) + "\n" + controllerEvent(7, 1, controller) + "\n",
              jsonl.str());
    EXPECT_EQ(controllerEvent(7, 1, controller),
              "{\"cycle\":7,\"kind\":\"controller\",\"record\":1,\"time\":0.000000,"
              "\"valuators\":[-0.500,0.000],\"buttons\":[1,3]}");
}

TEST(ViewEvents, TextIsValidJson) {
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
    // Rates keep one decimal and times three: 49.34 prints as 49.3 and 0.0214 as 0.021.
    figures.perSecond = 49.34;
    figures.longestGap = 0.0214;
    figures.sinceLast = 0.004;
    EXPECT_EQ(healthEvent(RecordHealth::controller, 3, figures, 12.04),
              "{\"kind\":\"health\",\"of\":\"controller\",\"record\":3,\"updates\":98,"
              "\"perSecond\":49.3,\"lastSecond\":12.0,\"longestGap\":0.021,\"sinceLast\":0.004}");
    ViewSettings settings;
    EXPECT_EQ(setupEvent("r1", "cave \"A\"", settings),
              "{\"kind\":\"setup\",\"run\":\"r1\",\"device\":\"cave \\\"A\\\"\",\"up\":\"+y\","
              "\"upGiven\":false,\"room\":null}");
    settings.roomGiven = true;
    settings.roomWidth = 10;
    settings.roomHeight = 8;
    settings.roomDepth = 12.5;
    ASSERT_TRUE(parseViewUp("-Z", settings));
    EXPECT_EQ(setupEvent("r2", "d", settings),
              "{\"kind\":\"setup\",\"run\":\"r2\",\"device\":\"d\",\"up\":\"-z\",\"upGiven\":true,"
              "\"room\":{\"width\":10.000,\"height\":8.000,\"depth\":12.500}}");
    std::string stream;
    // The id counts messages sent, so after message number 4 it is 5. The empty line at the end
    // closes the event.
    appendEvent(stream, messageEvent(4, "a: INFO: b"), eventId("r2", 5));
    EXPECT_EQ(stream,
              "id: r2.5\ndata: {\"kind\":\"message\",\"number\":4,\"text\":\"a: INFO: b\"}\n\n");
}

TEST(ViewEvents, RunStatesAndTheFailedStep) {
    auto snapshot = std::make_unique<ViewBoard::Snapshot>();
    struct Case {
        ViewBoard::RunState state;
        const char* failedStep;
        const char* expected;
    };
    const Case cases[] = {
        {ViewBoard::RunState::starting, nullptr, "\"state\":\"starting\""},
        {ViewBoard::RunState::running, nullptr, "\"state\":\"running\""},
        {ViewBoard::RunState::stopping, nullptr, "\"state\":\"stopping\""},
        {ViewBoard::RunState::ended, nullptr, "\"state\":\"ended\""},
    };
    for (const Case& c : cases) {
        snapshot->state = c.state;
        snapshot->failedStep = c.failedStep;
        const std::string event = runEvent(*snapshot);
        EXPECT_NE(event.find(c.expected), std::string::npos) << event;
        // The closing brace in the searched text pins failedStep as the event's last field.
        EXPECT_NE(event.find("\"failedStep\":null}"), std::string::npos) << event;
    }
    // A failed run has no state of its own: it is ended, and failedStep tells the difference.
    snapshot->state = ViewBoard::RunState::ended;
    snapshot->failedStep = "init";
    EXPECT_NE(runEvent(*snapshot).find("\"state\":\"ended\",\"cycles\":0,\"seconds\":0.000,"
                                       "\"trackers\":0,\"controllers\":0,\"failedStep\":\"init\"}"),
              std::string::npos)
        << runEvent(*snapshot);
}

TEST(ViewEvents, EventIdsResumeOnlyTheirOwnRun) {
    struct Case {
        const char* id;
        bool ofThisRun;
        uint64_t messages;
    };
    // 5f0c5.3 starts with the run's id yet belongs to another run, and the twenty-digit number
    // does not fit 64 bits. 5f0c.0 is accepted with 0 messages, so the return value, not the
    // count, tells a refusal.
    const Case cases[] = {
        {"5f0c.17", true, 17}, {"5f0c.0", true, 0},
        {"5f0d.17", false, 0}, {"5f0c", false, 0},
        {"5f0c.", false, 0},   {"5f0c.1x", false, 0},
        {"", false, 0},        {"5f0c.17.2", false, 0},
        {"5f0c5.3", false, 0}, {"5f0c.99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint64_t messages = 0;
        EXPECT_EQ(messagesOfEventId(c.id, "5f0c", messages), c.ofThisRun);
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_EQ(eventId("5f0c", 17), "5f0c.17");
}

}  // namespace
