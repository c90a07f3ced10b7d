// The host's mutex object. The host lays it out and owns it; the plug-in carries its own
// lock and unlock, applied to the host's object.
#pragma once

#include <cstddef>
#include <cstdint>

class CMessageH;

struct CMutexH {
    // Waits without limit for handle; false (after an ERROR report through printer) on any
    // other outcome than signalled, an abandoned mutex included; the caller then holds an
    // abandoned mutex and its unlock releases it. Without a handle: false and no report.
    // A mutex without a printer reports through a default printer named "CMutexH".
    bool lock();
    // Releases handle; false after the report when the release fails. Without one: false.
    bool unlock();

    uint32_t hostWords[17];  // the host's; not used
    void* handle;            // the system mutex (Win32 HANDLE; POSIX: pthread_mutex_t*)
    uint32_t hostWords2[2];  // the host's; not used
    CMessageH* printer;      // the mutex's own printer
};

static_assert(sizeof(void*) != 4 || offsetof(CMutexH, handle) == 68, "CMutexH layout");
static_assert(sizeof(void*) != 4 || offsetof(CMutexH, printer) == 80, "CMutexH layout");
