/*
 * Stands in for a stream's buffer, gathers the written characters into lines, and sends each line
 * to the original buffer and, if it carries a level label, to the board. Writes arrive through
 * overflow and xsputn, which take the lock and share take(); take() and forwardLine() rely on that
 * lock being held.
 */
#include "host/view/MessageCapture.h"

#include <cstring>

namespace {

constexpr size_t kLongestKeptLine = 4096;  // longer lines are passed on in pieces

}  // namespace

MessageCapture::MessageCapture(std::ostream& stream, ViewBoard& board)
    : stream(stream), original(stream.rdbuf()), board(board) {
    line.reserve(256);
    stream.rdbuf(this);
}

MessageCapture::~MessageCapture() {
    // The stream gets its own buffer back first, so it never points at a destroyed one. An
    // unfinished line is then passed on, but not offered to the board.
    stream.rdbuf(original);
    if (!line.empty()) original->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    original->pubsync();
}

bool MessageCapture::isMessageLine(const std::string& text) {
    for (const char* label : {": INFO: ", ": ERROR: ", ": WARNING: ", ": DEBUG: "}) {
        if (text.find(label) != std::string::npos) return true;
    }
    return false;
}

void MessageCapture::forwardLine() {
    original->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    line.clear();
    if (isMessageLine(text)) board.addMessage(text);
}

void MessageCapture::take(const char* text, size_t count) {
    while (count > 0) {
        const void* end = std::memchr(text, '\n', count);
        const size_t piece =
            end == nullptr ? count : static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
        // The piece includes its line end: "ab\ncd" appends "ab\n", forwards it, then keeps "cd"
        // for the next write.
        line.append(text, piece);
        if (end != nullptr || line.size() >= kLongestKeptLine) forwardLine();
        text += piece;
        count -= piece;
    }
}

MessageCapture::int_type MessageCapture::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    const std::lock_guard<std::mutex> guard(lock);
    take(&ch, 1);
    return c;
}

std::streamsize MessageCapture::xsputn(const char* text, std::streamsize count) {
    const std::lock_guard<std::mutex> guard(lock);
    take(text, static_cast<size_t>(count));
    return count;
}

int MessageCapture::sync() {
    // An open line (a message still being continued) stays until its line end, so that it
    // is captured whole; everything before it has been passed on already.
    const std::lock_guard<std::mutex> guard(lock);
    return original->pubsync();
}
