// The output tap's system calls on POSIX: the pipe, the descriptors it swaps, and the
// reads and writes of its reader. The steps that use them are in platform/OutputTap.cpp.
#include "platform/OutputTap.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool OutputTap::redirect(Stream which, std::string& problem) {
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
    readEnd = ends[0];
    return true;
}

void OutputTap::putBack() { dup2(saved, stream); }

void OutputTap::closeDescriptors() {
    close(readEnd);
    close(saved);
}

size_t OutputTap::readPipe(char* buffer, size_t size) {
    for (;;) {
        const ssize_t count = read(readEnd, buffer, size);
        if (count < 0 && errno == EINTR) continue;
        return count > 0 ? static_cast<size_t>(count) : 0;
    }
}

size_t OutputTap::writeSaved(const char* text, size_t length) {
    for (;;) {
        const ssize_t written = write(saved, text, length);
        if (written < 0 && errno == EINTR) continue;
        return written > 0 ? static_cast<size_t>(written) : 0;
    }
}

}  // namespace platform
