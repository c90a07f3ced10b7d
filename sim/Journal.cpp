/*
 * Keeps the latest lines in a bounded queue and copies each new one to a file while one is open. A
 * file that fails to open leaves the journal in memory working.
 */
#include "sim/Journal.h"

#include <cstdio>
#include <iostream>

namespace isdsim {

void Journal::append(const std::string& text) {
    if (lines.size() >= kLineLimit) lines.pop_front();
    lines.push_back(text);
    if (file.is_open()) {
        file << text << '\n';
        file.flush();
    }
}

// The pointer is good only until its line is dropped or cleared.
const std::string* Journal::line(std::size_t index) const {
    return index < lines.size() ? &lines[index] : nullptr;
}

void Journal::setFile(const std::string& path) {
    // A path that failed to open is remembered as well, so setting it again neither retries nor
    // reports twice.
    if (path == filePath) return;
    closeFile();
    filePath = path;
    if (path.empty()) return;
    file.open(path, std::ios::out | std::ios::app);
    if (!file.is_open() && !fileFailed) {
        fileFailed = true;
        std::cerr << "isense simulator: cannot append the journal to " << path << '\n';
    }
}

void Journal::closeFile() {
    if (file.is_open()) file.close();
    file.clear();
    filePath.clear();
    fileFailed = false;
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        // Unsigned, so that byte 0xE9 counts as 233 and is written as \xE9 instead of being
        // negative.
        const unsigned char code = static_cast<unsigned char>(*c);
        switch (code) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (code < 32 || code >= 127) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", code);
                out += hex;
            } else {
                out += *c;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace isdsim
