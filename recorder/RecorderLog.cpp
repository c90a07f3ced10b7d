#include "recorder/RecorderLog.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "platform/Platform.h"

namespace recorder {

void RecorderLog::setPath(const std::string& where) {
    std::lock_guard<std::mutex> guard(mutex);
    path = where;
}

void RecorderLog::line(const std::string& text) {
    std::lock_guard<std::mutex> guard(mutex);
    std::cerr << "isense recorder: " << text << std::endl;
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    char stamp[32] = "";
    std::tm local{};
    const auto now = static_cast<std::time_t>(platform::wallClockMicroseconds() / 1000000);
    if (platform::toLocalTime(now, local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    std::fprintf(file, "%s%s\n", stamp, text.c_str());
    std::fclose(file);
}

}  // namespace recorder
