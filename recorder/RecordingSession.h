// One recording: from the first open of the vendor library to the close that leaves no
// tracker open. The calling threads hand entries to record(), which only copies them into
// the bounded queue; a writer thread of the session gathers them into frames, compresses and
// writes them, and at finish() writes the end entry with the count of dropped entries.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "recorder/EntryQueue.h"
#include "recorder/RecordingSink.h"
#include "recording/RecordingFormat.h"

namespace recorder {

struct SessionSettings {
    std::string libraryPath;            // written into the header
    uint64_t sizeLimitBytes = 0;        // stop writing before the file grows beyond; 0: no limit
    std::size_t queueBytes = 4u << 20;  // room for about 40 s of data at 100 Hz
    uint32_t frameBytes = 64u << 10;    // a frame is written once this many bytes are queued
    uint32_t frameMilliseconds = 250;   // ... or this long after the last frame
    // Called by the writer thread before each of its rounds; a test holds the writer still
    // in it. Null in the recorder.
    void (*writerHold)() = nullptr;
};

// What a finished session tells the user.
struct SessionSummary {
    uint64_t entries = 0;      // entries written
    uint64_t dropped = 0;      // dropped because the queue was full
    uint64_t overLimit = 0;    // not written because of the size limit
    uint64_t bytes = 0;        // bytes of the file
    bool writeFailed = false;  // the sink refused bytes; nothing was written after that
};

class RecordingSession {
public:
    // Writes the header and starts the writer. Null with error set when the header cannot
    // be written or the thread cannot start.
    static std::unique_ptr<RecordingSession> start(const SessionSettings& settings,
                                                   std::unique_ptr<RecordingSink> sink,
                                                   std::string& error);
    ~RecordingSession();  // finishes if finish() was not called
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Calling thread: one entry. Allocates nothing and never waits for the writer.
    void record(uint8_t kind, int32_t result, const int32_t* arguments, uint32_t argumentCount,
                recording::RecordState state, const void* recordBytes, uint32_t recordSize);

    // Writes what is queued and the end entry, stops the writer and waits for it. join
    // false: for a module being unloaded, the writer's loop is waited for but not the end
    // of its thread.
    SessionSummary finish(bool join = true);

    uint64_t dropped() const { return queue.dropped(); }

private:
    RecordingSession(const SessionSettings& settings, std::unique_ptr<RecordingSink> sink);
    static void writerEntry(void* session);
    void writerLoop();
    // Moves queued entries (and a dropped note when the count rose) into pending.
    void gather();
    void appendNote(recording::EntryKind kind, uint64_t dropped);
    // Writes pending as one frame, unless the size limit is reached or a write failed: then
    // its calls are counted over the limit. pastLimit: the end frame, which goes in even past
    // the limit (by its few bytes), so that the file reads back as complete.
    void writeFrame(bool pastLimit = false);

    SessionSettings settings;
    std::unique_ptr<RecordingSink> sink;
    EntryQueue queue;
    platform::ThreadHandle writer = nullptr;

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopping = false;  // under wakeMutex
    bool finished = false;
    std::atomic<bool> writerDone{false};

    // Writer thread only (and finish(), after the writer stopped).
    std::vector<unsigned char> pending;  // whole entries not yet written
    uint32_t pendingCount = 0;
    uint32_t notesPending = 0;  // of pendingCount, the recorder's own notes
    std::vector<unsigned char> frame;
    uint64_t droppedNoted = 0;
    uint64_t lastFrameAt = 0;
    SessionSummary summary;
    bool limitReached = false;
};

}  // namespace recorder
