// Copies the message lines that the process writes to standard output or standard error
// (trackhost's, the device's, the simulator's) to the view's board, passing everything on
// unchanged. A message line is one that carries a printer's level label (": INFO: ",
// ": ERROR: ", ": WARNING: ", ": DEBUG: "); record lines on the same stream are only passed on.
#pragma once

#include <string>

#include "platform/OutputTap.h"
#include "trackhost/view/ViewBoard.h"

class MessageCapture {
public:
    explicit MessageCapture(ViewBoard& board) : board(board) {}
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    bool start(platform::OutputTap::Stream stream, std::string& problem);
    // Everything written before has reached the board when it returns.
    void stop();

    static bool isMessageLine(const std::string& line);
    // Takes a piece of the stream; complete lines that are messages go to the board.
    void take(const char* text, size_t count);

private:
    ViewBoard& board;
    std::string line;  // the line being written, up to its line end
    platform::OutputTap tap;
};
