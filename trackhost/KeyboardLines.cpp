#include "trackhost/KeyboardLines.h"

#include <iostream>
#include <thread>

KeyboardLines::KeyboardLines() : shared(std::make_shared<Lines>()) {
    std::shared_ptr<Lines> lines = shared;
    std::thread([lines] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::lock_guard<std::mutex> guard(lines->mutex);
            lines->lines.push_back(line);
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
