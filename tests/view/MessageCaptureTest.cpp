// The copy of the run's message lines to the view: whole lines only, messages only, and
// the bytes that any part of the process writes to the stream's descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "trackhost/view/MessageCapture.h"

namespace {

// Position 0 asks for the messages from the start of the run, so a test compares the whole list
// and not only the newest lines.
std::vector<std::string> messagesOf(const ViewBoard& board) {
    std::vector<std::string> lines;
    board.messagesSince(0, lines);
    return lines;
}

TEST(MessageCapture, WholeMessageLinesFromPieces) {
    ViewBoard board;
    MessageCapture capture(board);
    // The pieces are cut where a stream may cut them: "DEVICE " joins "TYPE", and "ERR" joins "OR:
    // failed". The carriage return before a line feed is dropped. The tracker line and the JSON
    // record are whole lines but no messages, and "half a line" has no line feed yet, so it is
    // left out.
    const char* pieces[] = {
        "dev: INFO: DEVICE ", "TYPE           : IS-900 Series\r\n   1  tracker 1",
        "   0.1  0.2\n{\"cycle\":1}\ntrackhost: WARNING: careful\ntrackhost: ERR", "OR: failed\n",
        "half a line"};
    for (const char* piece : pieces) capture.take(piece, std::strlen(piece));
    EXPECT_EQ(messagesOf(board), (std::vector<std::string>{
                                     "dev: INFO: DEVICE TYPE           : IS-900 Series",
                                     "trackhost: WARNING: careful", "trackhost: ERROR: failed"}));
}

TEST(MessageCapture, LabelsOfAMessage) {
    // A date and a process number may stand before the label, but some name has to: "INFO:" at the
    // start of a line does not count.
    EXPECT_TRUE(MessageCapture::isMessageLine("Dec 18 19:50:39 dev[29011]: DEBUG: x"));
    EXPECT_FALSE(MessageCapture::isMessageLine("     1  tracker 1   0.1"));
    EXPECT_FALSE(MessageCapture::isMessageLine("INFO: without a name"));
}

TEST(MessageCapture, CopiesWhatTheProcessWritesToItsStandardOutput) {
    ViewBoard board;
    MessageCapture capture(board);
    std::string problem;
    ASSERT_TRUE(capture.start(platform::OutputTap::standardOutput, problem)) << problem;
    std::printf("test: INFO: through the C library\n");
    // The copy is taken at the descriptor, so text still in the C library's buffer would not be
    // seen; std::endl flushes the C++ stream for the same reason.
    std::fflush(stdout);
    std::cout << "test: INFO: through the C++ library" << std::endl;
    // The board is read only after stop, when both lines are expected to have reached it.
    capture.stop();
    EXPECT_EQ(messagesOf(board), (std::vector<std::string>{"test: INFO: through the C library",
                                                           "test: INFO: through the C++ library"}));
    // Stopped: the stream is its own again.
    std::printf("test: INFO: after the copy\n");
    std::fflush(stdout);
    EXPECT_EQ(messagesOf(board).size(), 2u);
}

}  // namespace
