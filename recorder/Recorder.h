// The recorder's process-wide state behind its twenty ISD_ entry points: the settings, the
// vendor's real library (loaded by its full path on the first call and kept), and the
// recording session that runs from an open to the close that leaves no tracker open.
//
// Every call is forwarded unchanged and returns what the real library returned; recording
// it only copies the call into the session's queue. A configuration or library that cannot
// be used makes ISD_OpenTracker return 0 after one line on standard error, so that the
// device reports that no unit was found.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/LibraryCall.h"
#include "platform/Platform.h"
#include "recorder/RecorderConfig.h"
#include "recorder/RecordingSession.h"
#include "recording/RecordingFormat.h"

namespace recorder {

class Recorder {
public:
    static Recorder& instance();
    ~Recorder();

    // Before an open: loads the settings and the library if needed, and starts a session
    // if none runs. False, with the line already on standard error, when the open must fail.
    bool prepareOpen();
    // After an open or a close: ends the session when the vendor reports no open tracker.
    void afterOpenOrClose();

    // The real entry point of slot (the index in isd::kEntryPointNames), or null.
    void* entry(int slot) const { return entries[slot].load(std::memory_order_acquire); }

    // Records a call into the running session, if any.
    void note(int slot, int32_t result, const int32_t* arguments, uint32_t argumentCount,
              recording::RecordState state, const void* record, uint32_t recordSize);

private:
    Recorder() = default;
    bool loadLibrary(std::string& error);  // with the lock held
    void endSession();                     // with the lock held

    std::mutex mutex;
    bool settingsRead = false;
    std::string settingsError;
    RecorderSettings settings;
    platform::LibraryHandle library = nullptr;
    std::atomic<void*> entries[recording::kCallKinds] = {};
    std::unique_ptr<RecordingSession> session;
    std::atomic<RecordingSession*> active{nullptr};
    std::atomic<int32_t> inFlight{0};  // note() calls that may use the session
    int sessionsStarted = 0;
    std::string sessionPath;
};

// Calls the real entry point of slot, of pointer type Fn, with args; 0 when it is missing.
// On 32-bit Windows the call holds the stack, so that a vendor library built cdecl or
// stdcall serves alike (platform/LibraryCall.h).
template <typename Fn, typename... Args>
int32_t callReal(int slot, Args... args) {
    void* address = Recorder::instance().entry(slot);
    return address != nullptr ? platform::callLibraryFunction<Fn>(address, args...) : 0;
}

}  // namespace recorder
