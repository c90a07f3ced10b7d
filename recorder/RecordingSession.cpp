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

// Appends a note's entry (two argument words, an optional text as its record) to out.
void encodeNote(recording::EntryKind kind, uint64_t value, const std::string& text,
                std::vector<unsigned char>& out) {
    const int32_t arguments[2] = {static_cast<int32_t>(static_cast<uint32_t>(value)),
                                  static_cast<int32_t>(static_cast<uint32_t>(value >> 32))};
    unsigned char head[recording::kEntryHeadSize + 8];
    const std::size_t size = recording::encodeEntryHead(
        head, static_cast<uint8_t>(kind),
        text.empty() ? recording::RecordState::none : recording::RecordState::bytes,
        static_cast<uint32_t>(text.size()), platform::monotonicMicroseconds(),
        platform::wallClockMicroseconds(), 0, arguments, 2);
    out.insert(out.end(), head, head + size);
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

RecordingSession::RecordingSession(const SessionSettings& settings,
                                   std::unique_ptr<RecordingSink> sink)
    : settings(settings), sink(std::move(sink)), queue(settings.queueBytes) {}

RecordingSession::~RecordingSession() = default;

bool RecordingSession::writeHeader(std::string& error) {
    recording::Header header;
    header.byteOrder = recording::machineByteOrder();
    header.pointerBits = static_cast<uint8_t>(sizeof(void*) * 8);
    header.stationsPerBlock = static_cast<uint16_t>(isd::kMaxStations);
    header.stationRecordSize = static_cast<uint32_t>(isd::kStationDataSize);
    header.startWallMicroseconds = platform::wallClockMicroseconds();
    header.startMonotonicMicroseconds = platform::monotonicMicroseconds();
    header.platform = platformName();
    header.libraryPath = settings.libraryPath.substr(0, 65535);
    const std::vector<unsigned char> bytes = recording::encodeHeader(header);
    summary.bytes = 0;
    if (!writeBytes(bytes)) {
        error = "cannot write the recording's header";
        return false;
    }
    partStartedAt = platform::monotonicMicroseconds();
    return true;
}

std::shared_ptr<RecordingSession> RecordingSession::start(const SessionSettings& settings,
                                                          std::unique_ptr<RecordingSink> sink,
                                                          std::string& error) {
    std::shared_ptr<RecordingSession> session(new RecordingSession(settings, std::move(sink)));
    if (!session->writeHeader(error)) {
        session->finished = true;
        return nullptr;
    }
    session->lastFrameAt = platform::monotonicMicroseconds();
    // The writer holds the session too, so that it may outlive a close that leaves it.
    auto* held = new std::shared_ptr<RecordingSession>(session);
    session->writer = platform::startThread(&RecordingSession::writerEntry, held);
    if (session->writer == nullptr) {
        delete held;
        error = "cannot start the recording's writer thread";
        session->finished = true;
        return nullptr;
    }
    return session;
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

void RecordingSession::writerEntry(void* held) {
    const std::unique_ptr<std::shared_ptr<RecordingSession>> session(
        static_cast<std::shared_ptr<RecordingSession>*>(held));
    (*session)->writerLoop();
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

void RecordingSession::appendNote(recording::EntryKind kind, uint64_t dropped,
                                  const std::string& text) {
    if (kind == recording::EntryKind::dropped) droppedNoted = dropped;
    encodeNote(kind, dropped, text, pending);
    ++pendingCount;
    ++notesPending;
}

bool RecordingSession::writeBytes(const std::vector<unsigned char>& bytes) {
    if (!sink->write(bytes.data(), bytes.size())) return false;
    summary.bytes += bytes.size();
    return true;
}

bool RecordingSession::nextPart() {
    if (!settings.openPart || partFailedAt == summary.parts) return false;
    std::string name;
    std::string error;
    std::unique_ptr<RecordingSink> next = settings.openPart(summary.parts + 1, name, error);
    if (!next) {
        partFailedAt = summary.parts;
        if (settings.tell) {
            settings.tell("cannot begin part " + std::to_string(summary.parts + 1) + ": " + error +
                          "; part " + std::to_string(summary.parts) + " goes on");
        }
        return false;
    }
    // The part ends complete: the note naming its successor, then the end entry.
    std::vector<unsigned char> notes;
    encodeNote(recording::EntryKind::nextPart, summary.parts + 1, name, notes);
    encodeNote(recording::EntryKind::end, queue.dropped() + summary.overLimit, std::string(),
               notes);
    std::vector<unsigned char> ending;
    if (recording::encodeFrame(notes.data(), notes.size(), 2, ending)) writeBytes(ending);
    sink = std::move(next);
    ++summary.parts;
    limitReached = false;
    std::string headerError;
    if (!writeHeader(headerError)) summary.writeFailed = true;
    if (settings.tell) settings.tell("part " + std::to_string(summary.parts) + ": " + name);
    return true;
}

void RecordingSession::writeFrame(bool pastLimit) {
    const uint64_t now = platform::monotonicMicroseconds();
    lastFrameAt = now;
    if (pendingCount == 0) return;
    const uint64_t calls = pendingCount - notesPending;
    frame.clear();
    bool wrote = false;
    if ((pastLimit || !limitReached) && !summary.writeFailed &&
        recording::encodeFrame(pending.data(), pending.size(), pendingCount, frame)) {
        bool overLimit = settings.sizeLimitBytes > 0 && !pastLimit &&
                         summary.bytes + frame.size() > settings.sizeLimitBytes;
        const bool timeUp = !pastLimit && settings.partMicroseconds > 0 &&
                            now - partStartedAt >= settings.partMicroseconds;
        if ((overLimit || timeUp) && nextPart()) overLimit = false;
        if (overLimit) {
            limitReached = true;
        } else if (!summary.writeFailed && writeBytes(frame)) {
            summary.entries += calls;
            written.fetch_add(calls);
            wrote = true;
        } else {
            summary.writeFailed = true;
        }
    }
    if (!wrote) {
        summary.overLimit += calls;
        leftOut.fetch_add(calls);
    }
    pending.clear();
    pendingCount = 0;
    notesPending = 0;
}

SessionSummary RecordingSession::finish(bool join) {
    if (finished) return summary;
    finished = true;
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        stopping = true;
    }
    wake.notify_one();
    // The writer ends its loop within a round unless it is stuck in a write; a system that
    // is ending the process may also have stopped the thread already.
    const auto giveUp = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(settings.closeWaitMilliseconds);
    while (!writerDone.load() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!writerDone.load()) {
        // Left behind: it holds the session, and nothing of the writer's is touched here.
        platform::detachThread(writer);
        writer = nullptr;
        SessionSummary left;
        left.entries = written.load();
        left.dropped = queue.dropped();
        left.overLimit = leftOut.load();
        left.lostAtClose = queue.pushed() - left.entries - left.overLimit;
        left.closeTimedOut = true;
        return left;
    }
    if (join) {
        platform::joinThread(writer);
    } else {
        platform::detachThread(writer);
    }
    writer = nullptr;
    // The writer has written what it gathered; what came in since, then the end entry, which
    // goes in even past the size limit (by its few bytes), so that the file reads back as
    // complete and says how many entries are missing.
    gather();
    if (limitReached) writeFrame();  // past the limit: counted over it, not written
    summary.dropped = queue.dropped();
    appendNote(recording::EntryKind::end, summary.dropped + summary.overLimit);
    writeFrame(true);
    return summary;
}

}  // namespace recorder
