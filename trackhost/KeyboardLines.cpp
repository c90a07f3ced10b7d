#include "trackhost/KeyboardLines.h"

#include <thread>

#include "platform/Platform.h"

KeyboardLines::KeyboardLines() : shared(std::make_shared<Lines>()) {
    std::shared_ptr<Lines> lines = shared;
    std::thread([lines] {
        // Not through std::cin: a blocked read there holds the C runtime's stream lock,
        // which a flush of every stream (the view's output tap does one) would wait for.
        std::string line;
        char piece[256];
        size_t got = 0;
        while ((got = platform::readStandardInput(piece, sizeof piece)) > 0) {
            for (size_t i = 0; i < got; ++i) {
                if (piece[i] != '\n') {
                    line += piece[i];
                    continue;
                }
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::lock_guard<std::mutex> guard(lines->mutex);
                lines->lines.push_back(line);
                line.clear();
            }
        }
        std::lock_guard<std::mutex> guard(lines->mutex);
        lines->ended = true;
    }).detach();
}

bool KeyboardLines::next(std::string& line) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    if (shared->lines.empty()) return false;
    line = shared->lines.front();
    shared->lines.pop_front();
    return true;
}

bool KeyboardLines::ended() {
    std::lock_guard<std::mutex> guard(shared->mutex);
    return shared->ended && shared->lines.empty();
}
