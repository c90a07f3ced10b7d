// The recorder's log: a host on Windows often has no console, so what the recorder says on
// standard error also goes, with the local date and time, into a file beside its
// configuration (or where the configuration's "log" line says).
#pragma once

#include <mutex>
#include <string>

namespace recorder {

class RecorderLog {
public:
    void setPath(const std::string& path);
    // One line on standard error ("isense recorder: TEXT") and at the end of the log file.
    // Any thread; a log that cannot be written leaves standard error alone to tell.
    void line(const std::string& text);

private:
    std::mutex mutex;
    std::string path;
};

}  // namespace recorder
