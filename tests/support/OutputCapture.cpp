/*
 * Redirects the process's standard output through GoogleTest's capturer and cuts the captured text
 * into lines. The constructor starts the capture; the first text() call ends it and keeps the
 * result, which later calls return unchanged. GoogleTest allows one such capture at a time, so two
 * of these objects must not be capturing together.
 */
#include "tests/support/OutputCapture.h"

#include <gtest/gtest.h>

#include <iostream>

namespace testhost {

OutputCapture::OutputCapture() {
    std::cout.flush();
    testing::internal::CaptureStdout();
}

// Ends a capture that nobody read; otherwise standard output would stay redirected after the test.
OutputCapture::~OutputCapture() { text(); }

const std::string& OutputCapture::text() {
    if (capturing_) {
        std::cout.flush();
        text_ = testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return text_;
}

std::vector<std::string> OutputCapture::lines() { return splitLines(text()); }

std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) line += c == '\n' ? std::string(" | ") : std::string(1, c);
    // Trailing line ends leave no separator behind: "a\nb\n" becomes "a | b".
    while (line.size() >= 3 && line.compare(line.size() - 3, 3, " | ") == 0)
        line.resize(line.size() - 3);
    return line;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // Steps over the '\n', so a final one adds no empty line, while "a\n\nb" gives "a", "" and
        // "b".
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> linesContaining(const std::vector<std::string>& lines,
                                         const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

}  // namespace testhost
