// The recorder's process-wide state behind its twenty ISD_ entry points: the settings, the
// vendor's real library (loaded by its full path on the first call and kept), and the
// recording session that runs from an open to the close that leaves no tracker open.
//
// Every call is forwarded unchanged and returns what the real library returned; recording
// it only copies the call into the session's queue. The recorder never takes the unit
// away: when the recording cannot start (a folder that cannot be made, a file that cannot
// be written, a configuration line it cannot read) the open is forwarded all the same and
// the log and standard error say loudly that nothing is being recorded, unless the
// configuration says "onfailure refuse". Only a vendor library that cannot be loaded, or
// that is the recorder itself, makes ISD_OpenTracker return 0, after one line.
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
#include "recorder/RecorderLog.h"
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
    bool startSession(std::string& why);   // with the lock held; false with why set
    void endSession();                     // with the lock held

    std::mutex mutex;
    bool settingsRead = false;
    std::string settingsError;
    RecorderSettings settings;
    platform::LibraryHandle library = nullptr;
    std::atomic<void*> entries[recording::kCallKinds] = {};
    RecorderLog log;
    std::shared_ptr<RecordingSession> session;
    std::atomic<RecordingSession*> active{nullptr};
    std::atomic<int32_t> inFlight{0};  // note() calls that may use the session
    std::string sessionPath;           // the first part's file
    std::mutex partMutex;              // the writer thread opens the parts
    std::string partFile;              // the part written last, under partMutex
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
