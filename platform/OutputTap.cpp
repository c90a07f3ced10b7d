// The output tap's steps, alike on every system: start and stop, and the reader that reads
// the pipe until its end, passes each piece on to the stream's own descriptor and then hands
// it to the handler. The system calls are in platform/posix/OutputTap.cpp and
// platform/win32/OutputTap.cpp.
#include "platform/OutputTap.h"

#include <cstdio>
#include <utility>

namespace platform {

bool OutputTap::start(Stream which, Handler onText, std::string& problem) {
    if (reader.joinable()) return true;
    std::fflush(nullptr);
    if (!redirect(which, problem)) return false;
    stream = which;
    handler = std::move(onText);
    reader = std::thread([this] { readAll(); });
    return true;
}

void OutputTap::stop() {
    if (!reader.joinable()) return;
    std::fflush(nullptr);
    putBack();  // the reader sees the pipe's end
    reader.join();
    closeDescriptors();
    readEnd = saved = stream = -1;
}

void OutputTap::readAll() {
    char buffer[4096];
    for (;;) {
        const size_t count = readPipe(buffer, sizeof buffer);
        if (count == 0) return;
        passOn(buffer, count);
        handler(buffer, count);
    }
}

void OutputTap::passOn(const char* text, size_t length) {
    for (size_t done = 0; done < length;) {
        const size_t written = writeSaved(text + done, length - done);
        if (written == 0) return;  // the original stream is gone; keep the copy going
        done += written;
    }
}

}  // namespace platform
