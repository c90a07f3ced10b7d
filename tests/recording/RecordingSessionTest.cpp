// A recording session: what the calling threads record is written and reads back in order;
// a writer that is held still makes entries drop, counted, while the callers keep their
// pace; a size limit leaves calls out and the file still reads back as complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "platform/Platform.h"
#include "recorder/RecordingSession.h"
#include "recording/RecordingReader.h"
#include "tests/recording/RecordingBuilder.h"

namespace {

using recorder::RecordingSession;
using recorder::SessionSettings;
using recording::RecordState;

// Keeps every byte in memory.
class MemorySink : public recorder::RecordingSink {
public:
    // Keeps a reference, so the vector must outlive the session that owns this sink; the tests
    // declare it before the session.
    explicit MemorySink(std::vector<unsigned char>& bytes) : bytes(bytes) {}
    bool write(const unsigned char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }

private:
    std::vector<unsigned char>& bytes;
};

recording::Recording readBack(const std::vector<unsigned char>& bytes) {
    recording::Recording read;
    recording::ReadProblem problem;
    // EXPECT and not ASSERT, because GoogleTest's fatal checks work only in functions that return
    // void. The read is strict, so a recording without its end entry fails here.
    EXPECT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem))
        << "byte " << problem.offset << ": " << problem.what;
    return read;
}

std::shared_ptr<RecordingSession> startSession(const SessionSettings& settings,
                                               std::vector<unsigned char>& bytes) {
    std::string error;
    auto session = RecordingSession::start(settings, std::make_unique<MemorySink>(bytes), error);
    // On failure the null session is still returned, and the callers stop on it with ASSERT_TRUE
    // before they use it.
    EXPECT_TRUE(session) << error;
    return session;
}

void recordBlock(RecordingSession& session, int32_t handle, unsigned char seed) {
    // The block is gone when this function returns, so the session must not need the pointer after
    // record().
    const std::vector<unsigned char> block = rectest::dataBlock(seed);
    const int32_t arguments[1] = {handle};
    session.record(recording::kGetData, 1, arguments, 1, RecordState::bytes, block.data(),
                   static_cast<uint32_t>(block.size()));
}

TEST(RecordingSession, WritesWhatTwoThreadsRecordEachInItsOrder) {
    std::vector<unsigned char> bytes;
    SessionSettings settings;
    settings.libraryPath = "/vendor/libisense.so";
    settings.frameBytes = 4096;  // several frames
    auto session = startSession(settings, bytes);
    ASSERT_TRUE(session);
    // The handle marks the thread and the seed the position in its run. Seeds wrap at 256, so call
    // 256 carries the same block as call 0.
    auto caller = [&](int32_t handle) {
        for (int i = 0; i < 300; ++i) recordBlock(*session, handle, static_cast<unsigned char>(i));
    };
    std::thread first(caller, 1);
    std::thread second(caller, 2);
    first.join();
    second.join();
    // Both threads are joined first, so all 600 calls have been made before the session closes.
    const recorder::SessionSummary summary = session->finish();
    EXPECT_EQ(summary.entries, 600u);
    EXPECT_EQ(summary.dropped, 0u);
    EXPECT_EQ(summary.bytes, bytes.size());

    const recording::Recording read = readBack(bytes);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.header.libraryPath, "/vendor/libisense.so");
    EXPECT_EQ(read.dropped, 0u);
    ASSERT_EQ(read.entries.size(), 600u);
    // Indexed by handle, so slot 0 stays unused. Each thread's blocks must come back in its own
    // order; how the two threads interleave is left open.
    int next[3] = {0, 0, 0};
    for (const recording::Entry& entry : read.entries) {
        const int32_t handle = entry.arguments.at(0);
        ASSERT_TRUE(handle == 1 || handle == 2);
        EXPECT_EQ(entry.record, rectest::dataBlock(static_cast<unsigned char>(next[handle]++)));
    }
}

// A global because holdWhileHeld takes no arguments. It has to be true before the session starts,
// or the writer could drain the queue, and false before finish(), which needs the writer to run.
std::atomic<bool> writerHeld{false};
void holdWhileHeld() {
    while (writerHeld.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(RecordingSession, AWriterHeldStillMakesEntriesDropWhileTheCallerKeepsItsPace) {
    std::vector<unsigned char> bytes;
    SessionSettings settings;
    settings.queueBytes = 64 * 1024;  // room for about 58 data blocks
    settings.writerHold = &holdWhileHeld;
    writerHeld.store(true);
    auto session = startSession(settings, bytes);
    ASSERT_TRUE(session);

    // 1000 calls at full speed: none may wait for the held writer.
    uint64_t longest = 0;
    const uint64_t start = platform::monotonicMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t before = platform::monotonicMicroseconds();
        recordBlock(*session, 1, static_cast<unsigned char>(i));
        // Includes the time to fill the block, so the figure is an upper one for record() itself.
        longest = std::max(longest, platform::monotonicMicroseconds() - before);
    }
    const uint64_t total = platform::monotonicMicroseconds() - start;
    const uint64_t dropped = session->dropped();
    // With room for about 58 of the 1000 calls, some 942 should drop. The lower bound leaves slack
    // around that; the upper one requires that at least one call was kept.
    EXPECT_GT(dropped, 900u);
    EXPECT_LT(dropped, 1000u);
    // Generous bounds for a loaded machine under a sanitizer; a wait for the writer would
    // take until the writer is released, which is never during this loop.
    EXPECT_LT(total, 500000u) << "1000 calls took " << total << " us";
    EXPECT_LT(longest, 100000u) << "the longest call took " << longest << " us";
    EXPECT_TRUE(bytes.size() < 200) << "the held writer wrote only the header";

    writerHeld.store(false);
    const recorder::SessionSummary summary = session->finish();
    // Nothing is recorded after the count was taken, so releasing the writer must not change it;
    // the calls kept and dropped make up the 1000.
    EXPECT_EQ(summary.dropped, dropped);
    EXPECT_EQ(summary.entries, 1000u - dropped);
    const recording::Recording read = readBack(bytes);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.dropped, dropped);
    ASSERT_EQ(read.entries.size(), 1000u - dropped);
    // The first entries are those that fitted, in order.
    EXPECT_EQ(read.entries.front().record, rectest::dataBlock(0));
}

// A block of bytes that do not compress, unlike dataBlock's.
std::vector<unsigned char> noisyBlock(uint32_t seed) {
    std::vector<unsigned char> block(isd::kDataBlockSize);
    for (unsigned char& byte : block) {
        // A linear congruential step modulo 2^32. The top byte is used because the low bits of
        // such a sequence repeat after short periods. The block depends only on the starting seed,
        // so a test can build it again for comparison instead of keeping it.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return block;
}

TEST(RecordingSession, ASizeLimitLeavesCallsOutAndTheFileStillEnds) {
    std::vector<unsigned char> bytes;
    SessionSettings settings;
    // A noisy block takes about its full 1088 bytes in a frame, so no more than two fit: three
    // would already be 3264.
    settings.sizeLimitBytes = 3000;
    settings.frameBytes = 1;  // a frame a writer round
    auto session = startSession(settings, bytes);
    ASSERT_TRUE(session);
    const int32_t arguments[1] = {1};
    for (uint32_t i = 0; i < 200; ++i) {
        const std::vector<unsigned char> block = noisyBlock(i);
        session->record(recording::kGetData, 1, arguments, 1, RecordState::bytes, block.data(),
                        static_cast<uint32_t>(block.size()));
        // The pauses after calls 0, 20, 40 and so on give the writer time to empty the queue, so
        // that calls meet the size limit and not just a full queue.
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    const recorder::SessionSummary summary = session->finish();
    EXPECT_GT(summary.overLimit, 0u);
    // A call is counted in exactly one of the three figures.
    EXPECT_EQ(summary.entries + summary.overLimit + summary.dropped, 200u);
    // The end entry may pass the limit by its own frame, no more.
    EXPECT_LT(bytes.size(), 3000u + 200u);
    const recording::Recording read = readBack(bytes);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.entries.size(), summary.entries);
    // The end entry holds a single figure for the calls left out, whichever the reason.
    EXPECT_EQ(read.dropped, summary.overLimit + summary.dropped);
}

// A disk that stops answering (a hung network share): every write after the first few waits
// until the test lets it go.
struct Hang {
    // Guards letGo. writes is atomic instead, because the test polls it without the lock.
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
    std::atomic<int> writes{0};
};

class HangingSink : public recorder::RecordingSink {
public:
    HangingSink(std::shared_ptr<Hang> hang, int answered)
        : hang(std::move(hang)), answered(answered) {}
    bool write(const unsigned char*, std::size_t) override {
        // fetch_add returns the count before this write. With answered at 2, the first two writes
        // see 0 and 1 and succeed; the third sees 2 and waits, having already raised writes to 3,
        // the value the test watches for.
        if (hang->writes.fetch_add(1) < answered) return true;
        std::unique_lock<std::mutex> lock(hang->mutex);
        // The predicate covers both a wake-up without cause and a release that came before the
        // wait began.
        hang->released.wait(lock, [this] { return hang->letGo; });
        return false;
    }

private:
    std::shared_ptr<Hang> hang;
    int answered;
};

TEST(RecordingSession, AStalledDiskAtTheCloseCostsAtMostTheWaitAndTheLossIsCounted) {
    // Shared ownership, because the writer may still be inside write() after finish() has
    // returned, and the sink needs the mutex and the condition until it leaves.
    auto hang = std::make_shared<Hang>();
    SessionSettings settings;
    settings.frameBytes = 1;  // a frame a writer round
    settings.closeWaitMilliseconds = 300;
    std::string error;
    // The header and one frame are written; the next write hangs.
    auto session = RecordingSession::start(settings, std::make_unique<HangingSink>(hang, 2), error);
    ASSERT_TRUE(session) << error;
    for (int i = 0; i < 40; ++i) {
        recordBlock(*session, 1, static_cast<unsigned char>(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (hang->writes.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above has seen the third write begin, so the writer is already stuck when the clock
    // starts.
    const uint64_t before = platform::monotonicMicroseconds();
    const recorder::SessionSummary summary = session->finish();
    const uint64_t waited = platform::monotonicMicroseconds() - before;
    EXPECT_TRUE(summary.closeTimedOut);
    // 300 ms is 300000 us: finish() must use up the whole wait, since the disk does not answer
    // during it. The upper bound leaves room for a slow machine.
    EXPECT_GE(waited, 300000u);
    EXPECT_LT(waited, 2000000u) << "the close waited " << waited << " us";
    EXPECT_GT(summary.lostAtClose, 0u);
    EXPECT_EQ(summary.entries + summary.lostAtClose + summary.overLimit + summary.dropped, 40u);
    // The writer, left behind in its write, still holds the session: dropping ours frees
    // nothing under it, and it ends once the disk answers.
    session.reset();
    {
        std::lock_guard<std::mutex> lock(hang->mutex);
        // Set under the mutex so that the writer cannot miss the change between testing letGo and
        // going to sleep.
        hang->letGo = true;
    }
    hang->released.notify_all();
    // The sink holds the other reference, so a count of 1 shows that it has been destroyed. The
    // loop gives up after 5000 rounds of at least 1 ms, so a writer that never ends fails the test
    // instead of hanging it.
    for (int waitedMs = 0; hang.use_count() > 1 && waitedMs < 5000; ++waitedMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(hang.use_count(), 1) << "the writer left behind did not end";
}

// A disk that fills up: the header and the first frames go in, then every write fails.
class FillingSink : public recorder::RecordingSink {
public:
    // room counts writes, not bytes: 3 lets the header and two frames through.
    FillingSink(std::vector<unsigned char>& bytes, int room) : bytes(bytes), room(room) {}
    bool write(const unsigned char* data, std::size_t size) override {
        // Once room is used up it only falls further, so later writes fail too. A refused write
        // stores nothing, which leaves bytes ending on a whole write.
        if (room-- <= 0) return false;
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }

private:
    std::vector<unsigned char>& bytes;
    int room;
};

TEST(RecordingSession, AFullDiskCountsWhatIsLostAndLeavesWhatASalvageReads) {
    std::vector<unsigned char> bytes;
    SessionSettings settings;
    settings.frameBytes = 1;  // a frame a writer round
    std::string error;
    auto session =
        RecordingSession::start(settings, std::make_unique<FillingSink>(bytes, 3), error);
    ASSERT_TRUE(session) << error;
    for (int i = 0; i < 30; ++i) {
        recordBlock(*session, 1, static_cast<unsigned char>(i));
        // Spreads the calls over several writer rounds; without the pause a single frame might
        // take them all and the disk would not fill.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const recorder::SessionSummary summary = session->finish();
    EXPECT_TRUE(summary.writeFailed);
    EXPECT_GT(summary.entries, 0u);
    // Calls that come after the failure are counted here too, though it is the disk and not a size
    // limit that stops them.
    EXPECT_GT(summary.overLimit, 0u);
    EXPECT_EQ(summary.entries + summary.overLimit + summary.dropped, 30u);
    EXPECT_EQ(summary.bytes, bytes.size()) << "the bytes counted are those written";
    // The file has no end entry; a salvage reads every call that was written.
    recording::Recording read;
    recording::ReadProblem problem;
    EXPECT_FALSE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
    recording::ReadOptions salvage;
    salvage.salvage = true;
    ASSERT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem, salvage));
    // A call whose write failed must therefore not be counted among summary.entries.
    EXPECT_EQ(read.entries.size(), summary.entries);
}

TEST(RecordingSession, GoesOnInNumberedPartsAtTheSizeLimitAndAfterThePartsTime) {
    struct Case {
        const char* name;
        uint64_t sizeLimit;
        uint64_t partMicroseconds;
    };
    // Each row sets one limit and leaves the other at 0. 60 noisy blocks of 1088 bytes are 65280
    // bytes, over three times 20000, and 60 pauses of 2 ms last at least 120 ms, four times 30 ms.
    // Both lead to the three parts or more required below.
    const Case cases[] = {{"size", 20000, 0}, {"time", 0, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // emplace_back on a deque leaves references to its elements valid, whereas a growing
        // vector would move them away from under the sinks.
        std::deque<std::vector<unsigned char>> parts(1);  // the sinks keep references
        std::vector<std::string> names{"rec.isdrec"};
        SessionSettings settings;
        settings.sizeLimitBytes = c.sizeLimit;
        settings.partMicroseconds = c.partMicroseconds;
        settings.frameBytes = 1;
        // Used from part 2 on, as part 1 writes to parts[0]: at the first call parts.size() is 1
        // and part is 2. names grows in step, so names[n] belongs to parts[n].
        settings.openPart = [&](uint32_t part, std::string& name, std::string&) {
            EXPECT_EQ(part, parts.size() + 1);
            parts.emplace_back();
            name = "rec.part" + std::to_string(part) + ".isdrec";
            names.push_back(name);
            return std::make_unique<MemorySink>(parts.back());
        };
        auto session = startSession(settings, parts[0]);
        ASSERT_TRUE(session);
        const int32_t arguments[1] = {1};
        for (uint32_t i = 0; i < 60; ++i) {
            const std::vector<unsigned char> block = noisyBlock(i);
            session->record(recording::kGetData, 1, arguments, 1, RecordState::bytes, block.data(),
                            static_cast<uint32_t>(block.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const recorder::SessionSummary summary = session->finish();
        EXPECT_EQ(summary.overLimit, 0u) << "nothing is left out: the next part takes it";
        EXPECT_EQ(summary.entries, 60u);
        EXPECT_EQ(summary.parts, parts.size());
        ASSERT_GE(parts.size(), 3u);
        // Every part is a whole recording that names the next; together they hold every
        // call once, in order.
        uint32_t next = 0;
        for (std::size_t n = 0; n < parts.size(); ++n) {
            SCOPED_TRACE(n);
            if (c.sizeLimit > 0) {
                // The frame that closes a part may pass the limit, and 200 bytes are allowed for
                // it.
                EXPECT_LE(parts[n].size(), c.sizeLimit + 200);
            }
            const std::unique_ptr<recording::RecordingSource> source =
                recording::memoryRecordingSource(parts[n].data(), parts[n].size());
            // Copies the record bytes out of the view so that they can be compared once the scan
            // is over, and passes over entries of other kinds.
            struct Blocks : recording::EntryVisitor {
                void entry(uint32_t, const recording::EntryView& e) override {
                    if (e.kind == recording::kGetData) {
                        records.emplace_back(e.record, e.record + e.recordSize);
                    }
                }
                std::vector<std::vector<unsigned char>> records;
            } blocks;
            recording::ScanSummary scanned;
            recording::ReadProblem problem;
            ASSERT_TRUE(recording::scanRecording(*source, blocks, scanned, problem))
                << problem.what;
            EXPECT_TRUE(scanned.complete);
            // Part 0 must name names[1], and so on; the last part has no successor and must give
            // an empty name.
            EXPECT_EQ(scanned.nextPart, n + 1 < names.size() ? names[n + 1] : std::string());
            // next is not reset between parts, so a call lost or repeated where one part passes to
            // the next would shift the comparisons after it.
            for (const auto& record : blocks.records) EXPECT_EQ(record, noisyBlock(next++));
        }
        EXPECT_EQ(next, 60u);
    }
}

}  // namespace
