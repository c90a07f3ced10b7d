// The simulator's journal: one line per vendor call, kept in memory and optionally
// appended to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <string>

namespace isdsim {

class Journal {
public:
    // The in-memory journal keeps at most this many lines, dropping the oldest, so a
    // long demo run does not grow without bound. The file keeps every line.
    static constexpr std::size_t kLineLimit = 100000;

    void append(const std::string& line);
    std::size_t lineCount() const { return lines.size(); }
    const std::string* line(std::size_t index) const;
    void clear() { lines.clear(); }

    // Appends later lines to path (empty: no file). Reopens only when the path changes.
    void setFile(const std::string& path);
    void closeFile();

private:
    std::deque<std::string> lines;
    std::string filePath;
    std::ofstream file;
    bool fileFailed = false;  // reported once per path
};

// Text in double quotes with \r, \n, \t, \" and \\ escaped and other control characters
// as \xHH, so that every script shows on one journal line.
std::string quoted(const char* text);

}  // namespace isdsim
