// Lock and unlock of the host's mutex object.
#include "frame/CMutexH.h"

#include <string>

#include "frame/CMessageH.h"
#include "platform/Platform.h"

namespace {

// The report of a failed wait or release: the printer's ERROR line, continued with the
// system's text for the error. The text is taken before anything else is printed, since
// printing may change the thread's last error.
void reportFailure(const CMessageH* printer, const char* text) {
    const std::string reason = platform::lastErrorText();
    CMessageH fallback;
    if (printer == nullptr) {
        fallback.setDefaults().setName("CMutexH");
        printer = &fallback;
    }
    printer->errorLine(text, reason);
}

}  // namespace

bool CMutexH::lock() {
    if (handle == nullptr) return false;
    if (platform::lockMutex(handle)) return true;
    reportFailure(printer, "CMutexH: Locking mutex: ");
    return false;
}

bool CMutexH::unlock() {
    if (handle == nullptr) return false;
    if (platform::unlockMutex(handle)) return true;
    reportFailure(printer, "CMutexH: Unlocking mutex: ");
    return false;
}
