// Text helpers of the platform layer, no system call, shared by both systems: path pieces
// (both systems' separators taken, so that a path written for either reads the same on
// both) and line ends.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The folder part of path with its last separator ('/' or '\\'), empty when it has none.
inline std::string folderOf(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// The last component of path, after its last separator; all of path when it has none.
inline std::string fileNameOf(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// True when path begins at a root ('/' or '\\') or with a drive letter ("C:").
inline bool isAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    return path.size() >= 2 && path[1] == ':';
}

// text without the line ends ("\r", "\n") it ends with.
inline std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace platform
