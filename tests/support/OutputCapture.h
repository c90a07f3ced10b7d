// Standard output captured for the tests, and helpers to pick lines out of it.
#pragma once

#include <string>
#include <vector>

namespace testhost {

// Standard output from construction until lines() or text() is called.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const std::string& text();
    // The captured lines without their line ends.
    std::vector<std::string> lines();

private:
    bool capturing_ = true;
    std::string text_;
};

// text on one line (line ends as " | "), for case names.
std::string oneLine(const std::string& text);
// The lines of text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);
// The lines that contain part.
std::vector<std::string> linesContaining(const std::vector<std::string>& lines,
                                         const std::string& part);
// The lines that begin with prefix.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

}  // namespace testhost
