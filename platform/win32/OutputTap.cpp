#include "platform/OutputTap.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The C run time's descriptors (msvcrt), which the plug-in and the simulator share with the
// host, so that their writes to standard output pass through the tap too.
namespace platform {

bool OutputTap::start(Stream which, Handler onText, std::string& problem) {
    if (reader.joinable()) return true;
    std::fflush(nullptr);
    int ends[2];
    if (_pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    saved = _dup(which);
    if (saved < 0 || _dup2(ends[1], which) != 0) {
        problem = std::strerror(errno);
        if (saved >= 0) _close(saved);
        _close(ends[0]);
        _close(ends[1]);
        saved = -1;
        return false;
    }
    _close(ends[1]);
    // The stream keeps its text mode (line ends become CR LF as before); the bytes are then
    // passed on untranslated.
    _setmode(which, _O_TEXT);
    _setmode(saved, _O_BINARY);
    stream = which;
    readEnd = ends[0];
    handler = std::move(onText);
    reader = std::thread([this] { readAll(); });
    return true;
}

void OutputTap::readAll() {
    char buffer[4096];
    for (;;) {
        const int count = _read(readEnd, buffer, sizeof buffer);
        if (count <= 0) return;
        for (int done = 0; done < count;) {
            const int written = _write(saved, buffer + done, static_cast<unsigned>(count - done));
            if (written <= 0) break;
            done += written;
        }
        handler(buffer, static_cast<size_t>(count));
    }
}

void OutputTap::stop() {
    if (!reader.joinable()) return;
    std::fflush(nullptr);
    _dup2(saved, stream);
    reader.join();
    _close(readEnd);
    _close(saved);
    readEnd = saved = stream = -1;
}

}  // namespace platform
