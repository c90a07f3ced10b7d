// The board between the data cycle and the server: the latest state of each record, the
// wake rung once until taken, the messages and the summary apart.
#include <gtest/gtest.h>

#include <memory>

#include "frame/FixedPoint.h"
#include "trackhost/view/ViewBoard.h"

namespace {

TraData trackerAt(float x) {
    TraData record{};
    record.x = encodePose(x);
    return record;
}

// Times are in microseconds and are handed in by the caller, so the ages checked here are exact
// and need no waiting.
TEST(ViewBoard, KeepsTheLatestStateOfEachRecord) {
    ViewBoard board;
    board.setRecordCounts(2, 1);
    board.startCycles(1000);
    board.publishTracker(1, 1, trackerAt(1.0f), 1000);
    board.publishTracker(2, 1, trackerAt(2.0f), 11000);
    board.publishController(2, 1, ConData{}, 11000);
    // Records are numbered from 1, while the snapshot's arrays start at 0: record 1 is
    // trackers[0].
    board.publishTracker(2, 33, trackerAt(9.0f), 11000);  // beyond the storage: ignored
    board.endCycle(11000);
    auto snapshot = std::make_unique<ViewBoard::Snapshot>();
    board.snapshot(*snapshot, 21000);
    // The counts are those given to setRecordCounts; tracker 2 is counted though nothing was
    // published for it.
    EXPECT_EQ(snapshot->trackerCount, 2u);
    EXPECT_EQ(snapshot->controllerCount, 1u);
    EXPECT_EQ(snapshot->trackers[0].cycle, 2u);
    EXPECT_FLOAT_EQ(snapshot->trackers[0].record.getX(), 2.0f);
    EXPECT_EQ(snapshot->trackers[1].sequence, 0u);  // never stored
    // Trackers and controllers draw on one sequence, so a later store has a higher number whatever
    // its kind. The snapshot's own sequence is that of the last store, and the ignored record 33
    // has not moved it.
    EXPECT_GT(snapshot->controllers[0].sequence, snapshot->trackers[0].sequence);
    EXPECT_EQ(snapshot->sequence, snapshot->controllers[0].sequence);
    EXPECT_EQ(snapshot->state, ViewBoard::RunState::running);
    // Counts the calls of endCycle, not the cycle numbers the records carry, which reach 2 here.
    EXPECT_EQ(snapshot->cycles, 1u);
    EXPECT_EQ(snapshot->trackerHealth[0].updates, 2u);
    // Last stored at 11000 and looked at at 21000: 10000 microseconds, or 0.010 s.
    EXPECT_DOUBLE_EQ(snapshot->trackerHealth[0].sinceLast, 0.010);
    EXPECT_EQ(snapshot->trackerHealth[1].updates, 0u);
    board.endRun(31000);
    board.snapshot(*snapshot, 99000);
    EXPECT_EQ(snapshot->state, ViewBoard::RunState::ended);
    EXPECT_EQ(snapshot->failedStep, nullptr);
    // Measured to endRun, 31000 - 11000, and not to the snapshot's time of 99000, which would give
    // 0.088.
    EXPECT_DOUBLE_EQ(snapshot->trackerHealth[0].sinceLast, 0.020);  // figures of the end
}

// The device's stop takes seconds after the last cycle: the run says "stopping" at once, and
// the records' figures are those of the last cycle, not of the stop's end.
TEST(ViewBoard, StoppingThenEndedWithTheFailedStep) {
    ViewBoard board;
    int rings = 0;
    board.setWake([&rings] { ++rings; });
    board.setRecordCounts(1, 0);
    board.startCycles(0);
    board.publishTracker(1, 1, trackerAt(1.0f), 10000);
    board.endCycle(10000);
    board.wakeTaken();
    board.stopCycles(20000);
    // One ring came by the start of the cycles and was taken; the second comes from stopCycles,
    // though no record was stored since.
    EXPECT_EQ(rings, 2);
    auto snapshot = std::make_unique<ViewBoard::Snapshot>();
    board.snapshot(*snapshot, 2000000);
    EXPECT_EQ(snapshot->state, ViewBoard::RunState::stopping);
    // The figures froze at stopCycles: 20000 - 10000 gives 0.010 s, where the snapshot's time
    // would give 1.99 s.
    EXPECT_DOUBLE_EQ(snapshot->trackerHealth[0].sinceLast, 0.010);
    board.endRun(2020000, "stop");
    board.snapshot(*snapshot, 9000000);
    EXPECT_EQ(snapshot->state, ViewBoard::RunState::ended);
    EXPECT_STREQ(snapshot->failedStep, "stop");
    // endRun does not measure again once stopCycles has frozen the figures.
    EXPECT_DOUBLE_EQ(snapshot->trackerHealth[0].sinceLast, 0.010);
}

TEST(ViewBoard, RingsOnceUntilTheWakeIsTaken) {
    ViewBoard board;
    int rings = 0;
    board.setWake([&rings] { ++rings; });
    board.setRecordCounts(1, 0);
    board.startCycles(0);
    EXPECT_EQ(rings, 1);
    board.publishTracker(1, 1, trackerAt(1.0f), 10);
    board.endCycle(10);
    board.endCycle(20);
    // The wake from the start is still untaken, so the record stored at 10 adds no ring.
    EXPECT_EQ(rings, 1);
    // Taking the wake allows the next ring but does not ring for what was stored before it.
    // Whoever takes it should therefore read the board afterwards, or the record stored at 10
    // could go unnoticed.
    board.wakeTaken();
    board.endCycle(30);  // nothing stored in this cycle: no need to wake
    EXPECT_EQ(rings, 1);
    board.publishTracker(2, 1, trackerAt(2.0f), 40);
    board.endCycle(40);
    EXPECT_EQ(rings, 2);
}

// A DEVICE NAME line opens the summary and the line of dashes closes it. The lines from one to the
// other go to the summary, and those before and after stay messages.
TEST(ViewBoard, MessagesAndTheSummaryApart) {
    ViewBoard board;
    board.addMessage("trackhost: INFO: plug-in: x");
    board.addMessage("dev: INFO: DEVICE NAME           : dev");
    board.addMessage("dev: INFO: DEVICE TYPE           : IS-900 Series");
    board.addMessage("dev: INFO: -----------------------");
    board.addMessage("trackhost: INFO: init returned 1.");
    std::vector<std::string> lines;
    EXPECT_EQ(board.messagesSince(0, lines), 2u);
    EXPECT_EQ(lines, (std::vector<std::string>{"trackhost: INFO: plug-in: x",
                                               "trackhost: INFO: init returned 1."}));
    std::vector<std::string> summary;
    // The version rises with a new summary, so a reader can tell whether it already has this one.
    const uint64_t version = board.summary(summary);
    EXPECT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary.back(), "dev: INFO: -----------------------");
    // A later summary replaces the first.
    board.addMessage("dev: INFO: DEVICE NAME           : dev");
    board.addMessage("dev: INFO: -----------------------");
    EXPECT_GT(board.summary(summary), version);
    // Two lines, not five: the new summary replaces the old one on the board, and the call
    // replaces what the vector held.
    EXPECT_EQ(summary.size(), 2u);
}

TEST(ViewBoard, KeepsTheNewestMessages) {
    ViewBoard board;
    const size_t total = ViewBoard::maxMessages + 5;
    for (size_t k = 0; k < total; ++k) board.addMessage("m " + std::to_string(k));
    std::vector<std::string> lines;
    // The result counts the messages ever added, including the five no longer kept, so it can
    // exceed the number of lines handed out.
    EXPECT_EQ(board.messagesSince(0, lines), total);
    ASSERT_EQ(lines.size(), ViewBoard::maxMessages);
    EXPECT_EQ(lines.front(), "m 5");
    EXPECT_EQ(lines.back(), "m " + std::to_string(total - 1));
    lines.clear();
    // The position counts from the first message ever added, so it stays valid after old ones are
    // dropped: total - 2 gives the last two.
    board.messagesSince(total - 2, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"m " + std::to_string(total - 2),
                                               "m " + std::to_string(total - 1)}));
}

}  // namespace
