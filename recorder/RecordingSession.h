// One recording: from the first open of the vendor library to the close that leaves no
// tracker open. The calling threads hand entries to record(), which only copies them into
// the bounded queue; a writer thread of the session gathers them into frames, compresses and
// writes them, and at finish() writes the end entry with the count of lost entries.
//
// A recording may run in parts: when a frame would take the file past the size limit, or
// the part has run its time (an hour), the writer ends the file with a note naming the next
// part's file and the end entry, and goes on in the next part, a whole recording file of
// its own. A replay given the first part follows the notes.
//
// The session is shared by its owner and its writer thread, so that a writer stuck in a
// write (a hung disk) can be left behind at finish() without anything being freed under it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "recorder/EntryQueue.h"
#include "recorder/RecordingSink.h"
#include "recording/RecordingFormat.h"

namespace recorder {

// Opens part number part (2, 3, ...) of the recording: its sink, and in name the file name
// that the part before names as its successor. Null with error set when it cannot.
using PartOpener = std::function<std::unique_ptr<RecordingSink>(uint32_t part, std::string& name,
                                                                std::string& error)>;

struct SessionSettings {
    std::string libraryPath;                  // written into the header
    uint64_t sizeLimitBytes = 0;              // of one part; 0: no limit
    uint64_t partMicroseconds = 3600000000u;  // a part's time, then the next; 0: no end
    PartOpener openPart;                      // null: one part; at the limit calls are left out
    std::size_t queueBytes = 4u << 20;        // room for about 40 s of data at 100 Hz
    uint32_t frameBytes = 64u << 10;          // a frame is written once this many bytes are queued
    uint32_t frameMilliseconds = 250;         // ... or this long after the last frame
    uint32_t closeWaitMilliseconds = 2000;    // finish() waits this long for a stuck write
    // Called by the writer thread when a new part begins (its name) or cannot (the reason).
    std::function<void(const std::string& line)> tell;
    // Called by the writer thread before each of its rounds; a test holds the writer still
    // in it. Null in the recorder.
    void (*writerHold)() = nullptr;
};

// What a finished session tells the user.
struct SessionSummary {
    uint64_t entries = 0;        // entries written
    uint64_t dropped = 0;        // dropped because the queue was full
    uint64_t overLimit = 0;      // not written because of the size limit or a failed write
    uint64_t lostAtClose = 0;    // not written because the disk did not answer at the close
    uint64_t bytes = 0;          // bytes of the last part's file
    uint32_t parts = 1;          // files written
    bool writeFailed = false;    // the sink refused bytes; nothing was written after that
    bool closeTimedOut = false;  // the writer was left behind in a write at the close
};

class RecordingSession {
public:
    // Writes the header and starts the writer. Null with error set when the header cannot
    // be written or the thread cannot start.
    static std::shared_ptr<RecordingSession> start(const SessionSettings& settings,
                                                   std::unique_ptr<RecordingSink> sink,
                                                   std::string& error);
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;
    ~RecordingSession();

    // Calling thread: one entry. Allocates nothing and never waits for the writer.
    void record(uint8_t kind, int32_t result, const int32_t* arguments, uint32_t argumentCount,
                recording::RecordState state, const void* recordBytes, uint32_t recordSize);

    // Writes what is queued and the end entry, stops the writer and waits for it, for at
    // most closeWaitMilliseconds: a writer still stuck in a write then is left behind, and
    // what it had not written is counted as lost at the close. join false: for a module
    // being unloaded, the writer's loop is waited for but not the end of its thread. Every
    // session must be finished once.
    SessionSummary finish(bool join = true);

    uint64_t dropped() const { return queue.dropped(); }

private:
    RecordingSession(const SessionSettings& settings, std::unique_ptr<RecordingSink> sink);
    static void writerEntry(void* session);
    void writerLoop();
    bool writeHeader(std::string& error);
    // Moves queued entries (and a dropped note when the count rose) into pending.
    void gather();
    void appendNote(recording::EntryKind kind, uint64_t dropped, const std::string& text = {});
    // Writes pending as one frame; at the limit or time of the part into the next part, or
    // counted over the limit when there is none. pastLimit: the end frame, which goes in even
    // past the limit (by its few bytes), so that the file reads back as complete.
    void writeFrame(bool pastLimit = false);
    // Ends the part with its note and end entry and begins the next; false when it cannot,
    // and the part goes on.
    bool nextPart();
    bool writeBytes(const std::vector<unsigned char>& bytes);

    SessionSettings settings;
    std::unique_ptr<RecordingSink> sink;
    EntryQueue queue;
    platform::ThreadHandle writer = nullptr;

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopping = false;  // under wakeMutex
    bool finished = false;
    std::atomic<bool> writerDone{false};
    // Entries written and left out, for a close that leaves the writer behind.
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> leftOut{0};

    // Writer thread only (and finish(), after the writer stopped).
    std::vector<unsigned char> pending;  // whole entries not yet written
    uint32_t pendingCount = 0;
    uint32_t notesPending = 0;  // of pendingCount, the recorder's own notes
    std::vector<unsigned char> frame;
    uint64_t droppedNoted = 0;
    uint64_t lastFrameAt = 0;
    uint64_t partStartedAt = 0;
    uint32_t partFailedAt = 0;  // the part whose successor could not be opened, 0: none
    SessionSummary summary;
    bool limitReached = false;
};

}  // namespace recorder
