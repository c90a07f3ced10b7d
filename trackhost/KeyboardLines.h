// The lines a user types on standard input, read on a thread of their own so that the data
// cycles never wait for the keyboard. Enter alone gives an empty line. The thread may stay
// blocked in its read when the survey ends; it is left to end with the process.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

class KeyboardLines {
public:
    KeyboardLines();
    KeyboardLines(const KeyboardLines&) = delete;
    KeyboardLines& operator=(const KeyboardLines&) = delete;

    // The oldest line not yet taken; false when none has come.
    bool next(std::string& line);
    // Standard input has ended (a file or pipe read to its end, or closed).
    bool ended();

private:
    // Shared with the reading thread, which may outlive this object.
    struct Lines {
        std::mutex mutex;
        std::deque<std::string> lines;
        bool ended = false;
    };
    std::shared_ptr<Lines> shared;
};
