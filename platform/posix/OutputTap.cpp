#include "platform/OutputTap.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool OutputTap::start(Stream which, Handler onText, std::string& problem) {
    if (reader.joinable()) return true;
    std::fflush(nullptr);
    int ends[2];
    if (pipe(ends) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    saved = dup(which);
    if (saved < 0 || dup2(ends[1], which) < 0) {
        problem = std::strerror(errno);
        if (saved >= 0) close(saved);
        close(ends[0]);
        close(ends[1]);
        saved = -1;
        return false;
    }
    close(ends[1]);  // the stream's descriptor holds the write end now
    stream = which;
    readEnd = ends[0];
    handler = std::move(onText);
    reader = std::thread([this] { readAll(); });
    return true;
}

void OutputTap::readAll() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(readEnd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = write(saved, buffer + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;  // the original stream is gone; keep the copy going
            done += written;
        }
        handler(buffer, static_cast<size_t>(count));
    }
}

void OutputTap::stop() {
    if (!reader.joinable()) return;
    std::fflush(nullptr);
    dup2(saved, stream);  // closes the pipe's last write end: the reader sees its end
    reader.join();
    close(readEnd);
    close(saved);
    readEnd = saved = stream = -1;
}

}  // namespace platform
