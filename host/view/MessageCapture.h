// Copies the message lines that go to a stream (std::cout, std::cerr) to the view's board
// while passing everything through unchanged. A message line is one that carries a
// printer's level label (": INFO: ", ": ERROR: ", ": WARNING: ", ": DEBUG: "); record
// lines on the same stream are passed through only. Installed for the life of the object.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/view/ViewBoard.h"

class MessageCapture : public std::streambuf {
public:
    MessageCapture(std::ostream& stream, ViewBoard& board);
    ~MessageCapture() override;
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    static bool isMessageLine(const std::string& line);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void take(const char* text, size_t count);
    void forwardLine();

    std::ostream& stream;
    std::streambuf* original;
    ViewBoard& board;
    std::mutex lock;
    std::string line;  // the line being written, up to its line end
};
