// The output tap's system calls on Win32: the pipe, the descriptors it swaps, and the
// reads and writes of its reader. The steps that use them are in platform/OutputTap.cpp.
#include "platform/OutputTap.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

// The C run time's descriptors (msvcrt), which the plug-in and the simulator share with the
// host, so that their writes to standard output pass through the tap too.
namespace platform {

bool OutputTap::redirect(Stream which, std::string& problem) {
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
    readEnd = ends[0];
    return true;
}

void OutputTap::putBack() { _dup2(saved, stream); }

void OutputTap::closeDescriptors() {
    _close(readEnd);
    _close(saved);
}

size_t OutputTap::readPipe(char* buffer, size_t size) {
    const int count = _read(readEnd, buffer, static_cast<unsigned>(size));
    return count > 0 ? static_cast<size_t>(count) : 0;
}

size_t OutputTap::writeSaved(const char* text, size_t length) {
    const int written = _write(saved, text, static_cast<unsigned>(length));
    return written > 0 ? static_cast<size_t>(written) : 0;
}

}  // namespace platform
