/*
 * Sends standard output through a pipe that a second thread drains. That thread copies the text to
 * the original output and hands each completed line to look, which counts and keeps. Kept lines
 * are locked because they can be read meanwhile.
 */
#include "trackhost/ErrorLineWatch.h"

#include <iostream>
#include <string>

#include "platform/Platform.h"

bool ErrorLineWatch::start() {
    std::cout.flush();
    if (!platform::pipeStandardOutput(original, reader)) return false;
    passer = std::thread([this] { pass(); });
    return true;
}

void ErrorLineWatch::finish() {
    if (original == nullptr) return;
    std::cout.flush();
    // pass loops until reader ends, so the output is given back before the join, which could
    // otherwise wait forever.
    platform::restoreStandardOutput(original);
    if (passer.joinable()) passer.join();
    std::fclose(reader);
    std::fflush(original);
    std::fclose(original);
    original = reader = nullptr;
}

void ErrorLineWatch::pass() {
    char piece[1024];
    std::string line;
    while (std::fgets(piece, sizeof piece, reader) != nullptr) {
        if (!onlyKept) std::fputs(piece, original);
        line += piece;
        // A line over 1023 characters arrives in pieces; joining them first finds a marker split
        // between two.
        if (line.empty() || line.back() != '\n') continue;
        if (look(line) && onlyKept) std::fputs(line.c_str(), original);
        std::fflush(original);
        line.clear();
    }
    if (look(line) && onlyKept) std::fputs(line.c_str(), original);
    std::fflush(original);
}

bool ErrorLineWatch::look(const std::string& line) {
    if (line.find(": ERROR: ") != std::string::npos) ++errors;
    for (const std::string& marker : markers) {
        if (line.find(marker) == std::string::npos) continue;
        std::lock_guard<std::mutex> guard(keptMutex);
        kept.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
        return true;
    }
    return false;
}
