/*
 * Carries recorded calls from the host's threads to a sink as compressed frames. start() writes
 * the header before the writer thread exists, so the header comes first and the sink has one user
 * at a time. record() encodes an entry's head on the caller's stack and pushes it to the queue;
 * the writer drains the queue into pending and writes that out by size or age. The pending data
 * and the summary have no lock: they belong to the writer until its loop has ended, and then to
 * finish().
 */
#include "recorder/RecordingSession.h"

#include <chrono>
#include <thread>

#include "driver/unitclient/IsdApi.h"
#include "recording/FrameEncoder.h"

namespace recorder {

namespace {

std::string platformName() { return platform::pathSeparator() == '\\' ? "win32" : "posix"; }

// Bytes of the encoded entry that begins at entry.
std::size_t entrySize(const unsigned char* entry) {
    // Byte 1 holds the argument count and bytes 4 to 7 the record size, so 3 arguments and a
    // 10-byte record make 28 + 12 + 10 = 50 bytes.
    return recording::kEntryHeadSize + 4u * entry[1] + recording::getU32(entry + 4);
}

}  // namespace

RecordingSession::RecordingSession(const SessionSettings& settings,
                                   std::unique_ptr<RecordingSink> sink)
    : settings(settings), sink(std::move(sink)), queue(settings.queueBytes) {}

std::unique_ptr<RecordingSession> RecordingSession::start(const SessionSettings& settings,
                                                          std::unique_ptr<RecordingSink> sink,
                                                          std::string& error) {
    std::unique_ptr<RecordingSession> session(new RecordingSession(settings, std::move(sink)));
    recording::Header header;
    header.byteOrder = recording::machineByteOrder();
    header.pointerBits = static_cast<uint8_t>(sizeof(void*) * 8);
    header.stationsPerBlock = static_cast<uint16_t>(isd::kMaxStations);
    header.stationRecordSize = static_cast<uint32_t>(isd::kStationDataSize);
    header.startWallMicroseconds = platform::wallClockMicroseconds();
    header.startMonotonicMicroseconds = platform::monotonicMicroseconds();
    header.platform = platformName();
    // The header keeps this length in 16 bits; an uncut path of 65536 bytes would be announced as
    // 0 bytes long.
    header.libraryPath = settings.libraryPath.substr(0, 65535);
    const std::vector<unsigned char> bytes = recording::encodeHeader(header);
    if (!session->sink->write(bytes.data(), bytes.size())) {
        error = "cannot write the recording's header";
        return nullptr;
    }
    session->summary.bytes = bytes.size();
    session->lastFrameAt = platform::monotonicMicroseconds();
    session->writer = platform::startThread(&RecordingSession::writerEntry, session.get());
    if (session->writer == nullptr) {
        error = "cannot start the recording's writer thread";
        session->finished = true;
        return nullptr;
    }
    return session;
}

RecordingSession::~RecordingSession() {
    if (!finished) finish();
}

void RecordingSession::record(uint8_t kind, int32_t result, const int32_t* arguments,
                              uint32_t argumentCount, recording::RecordState state,
                              const void* recordBytes, uint32_t recordSize) {
    unsigned char head[recording::kEntryHeadSize + 4 * recording::kMaxArguments];
    // The cap protects the head buffer, which has room for eight arguments: 28 + 32 = 60 bytes. An
    // oversized record is cut too, and the entry then states the cut size.
    if (argumentCount > recording::kMaxArguments) argumentCount = recording::kMaxArguments;
    if (state != recording::RecordState::bytes || recordBytes == nullptr) recordSize = 0;
    if (recordSize > recording::kMaxRecordSize) recordSize = recording::kMaxRecordSize;
    const std::size_t headSize = recording::encodeEntryHead(
        head, kind, state, recordSize, platform::monotonicMicroseconds(),
        platform::wallClockMicroseconds(), result, arguments, argumentCount);
    queue.push(head, headSize, recordBytes, recordSize);
}

void RecordingSession::writerEntry(void* session) {
    static_cast<RecordingSession*>(session)->writerLoop();
}

void RecordingSession::writerLoop() {
    for (;;) {
        bool stop = false;
        if (settings.writerHold != nullptr) settings.writerHold();
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            // record() does not signal the writer, which looks at the queue every 10 ms by itself;
            // only finish() cuts the wait short.
            wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping; });
            stop = stopping;
        }
        gather();
        const uint64_t now = platform::monotonicMicroseconds();
        const bool due =
            pending.size() >= settings.frameBytes ||
            (pendingCount > 0 && now - lastFrameAt >= uint64_t{settings.frameMilliseconds} * 1000);
        if (due || stop) writeFrame();
        if (stop) {
            writerDone.store(true);
            return;
        }
    }
}

void RecordingSession::gather() {
    const std::size_t before = pending.size();
    queue.drain(pending);
    // Only the newly drained bytes are walked, since the earlier entries are counted already. The
    // count goes into the frame head.
    for (std::size_t at = before; at < pending.size(); at += entrySize(pending.data() + at)) {
        ++pendingCount;
    }
    const uint64_t dropped = queue.dropped();
    if (dropped != droppedNoted) appendNote(recording::EntryKind::dropped, dropped);
}

void RecordingSession::appendNote(recording::EntryKind kind, uint64_t dropped) {
    droppedNoted = dropped;
    // The 64-bit count is split into two arguments, low word first: 0x100000005 becomes 5 and 1.
    const int32_t arguments[2] = {static_cast<int32_t>(static_cast<uint32_t>(dropped)),
                                  static_cast<int32_t>(static_cast<uint32_t>(dropped >> 32))};
    unsigned char head[recording::kEntryHeadSize + 8];
    const std::size_t size = recording::encodeEntryHead(
        head, static_cast<uint8_t>(kind), recording::RecordState::none, 0,
        platform::monotonicMicroseconds(), platform::wallClockMicroseconds(), 0, arguments, 2);
    pending.insert(pending.end(), head, head + size);
    ++pendingCount;
    ++notesPending;
}

void RecordingSession::writeFrame(bool pastLimit) {
    lastFrameAt = platform::monotonicMicroseconds();
    if (pendingCount == 0) return;
    // Notes are entries of the frame but not calls: 12 pending with 1 note count as 11 in the
    // summary.
    const uint64_t calls = pendingCount - notesPending;
    frame.clear();
    bool written = false;
    if ((pastLimit || !limitReached) && !summary.writeFailed &&
        recording::encodeFrame(pending.data(), pending.size(), pendingCount, frame)) {
        // The test needs the compressed size, so the frame is encoded first. With a limit of 1000
        // and 900 bytes written, a frame of 100 still fits and one of 101 does not. limitReached
        // then stays set, so a smaller later frame cannot slip in behind a gap.
        const bool overLimit = settings.sizeLimitBytes > 0 && !pastLimit &&
                               summary.bytes + frame.size() > settings.sizeLimitBytes;
        if (overLimit) {
            limitReached = true;
        } else if (sink->write(frame.data(), frame.size())) {
            summary.bytes += frame.size();
            summary.entries += calls;
            written = true;
        } else {
            summary.writeFailed = true;
        }
    }
    // Calls lost to a failed encoding or write are counted here as well. Pending is emptied in
    // either case, so it cannot pile up.
    if (!written) summary.overLimit += calls;
    pending.clear();
    pendingCount = 0;
    notesPending = 0;
}

SessionSummary RecordingSession::finish(bool join) {
    if (finished) return summary;
    finished = true;
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        // Set under the mutex, so that the writer cannot miss the wake-up between testing the flag
        // and going to sleep.
        stopping = true;
    }
    wake.notify_one();
    if (join) {
        platform::joinThread(writer);
    } else {
        // Only the end of its loop is waited for, and only for a while: a system that is
        // ending the process may already have stopped the thread.
        for (int waited = 0; !writerDone.load() && waited < 2000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        platform::detachThread(writer);
        // A writer that has not reported its end may still be using pending, so nothing more is
        // touched and no end entry is written.
        if (!writerDone.load()) return summary;
    }
    writer = nullptr;
    // The writer has written what it gathered; what came in since, then the end entry, which
    // goes in even past the size limit (by its few bytes), so that the file reads back as
    // complete and says how many entries are missing.
    gather();
    // Without this the late entries would go out with the end frame, which ignores the limit. It
    // also settles overLimit before the end entry adds it up: 3 dropped and 40 over the limit give
    // 43.
    if (limitReached) writeFrame();  // past the limit: counted over it, not written
    summary.dropped = queue.dropped();
    appendNote(recording::EntryKind::end, summary.dropped + summary.overLimit);
    writeFrame(true);
    return summary;
}

}  // namespace recorder
