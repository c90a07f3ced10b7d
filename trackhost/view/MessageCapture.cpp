/*
 * Cuts the output stream into lines and passes those with a message label to the board. The tap
 * delivers pieces that may end anywhere, so line keeps an unfinished line from one take to the
 * next.
 */
#include "trackhost/view/MessageCapture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kLongestKeptLine = 4096;  // a longer line is cut there

}  // namespace

bool MessageCapture::start(platform::OutputTap::Stream stream, std::string& problem) {
    line.reserve(256);
    return tap.start(
        stream, [this](const char* text, size_t count) { take(text, count); }, problem);
}

void MessageCapture::stop() { tap.stop(); }

bool MessageCapture::isMessageLine(const std::string& text) {
    for (const char* label : {": INFO: ", ": ERROR: ", ": WARNING: ", ": DEBUG: "}) {
        if (text.find(label) != std::string::npos) return true;
    }
    return false;
}

void MessageCapture::take(const char* text, size_t count) {
    while (count > 0) {
        const void* end = std::memchr(text, '\n', count);
        // The piece includes its line end: "ab\ncd" is taken as 3 characters, then 2.
        const size_t piece =
            end == nullptr ? count : static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
        // Beyond the limit the text is skipped but still consumed, so the next line starts cleanly
        // after the line end.
        if (line.size() < kLongestKeptLine) {
            line.append(text, std::min(piece, kLongestKeptLine - line.size()));
        }
        if (end != nullptr) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (isMessageLine(line)) board.addMessage(line);
            line.clear();
        }
        text += piece;
        count -= piece;
    }
}
