// A recording session: what the calling threads record is written and reads back in order;
// a writer that is held still makes entries drop, counted, while the callers keep their
// pace; a size limit leaves calls out and the file still reads back as complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
    EXPECT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem))
        << "byte " << problem.offset << ": " << problem.what;
    return read;
}

std::unique_ptr<RecordingSession> startSession(const SessionSettings& settings,
                                               std::vector<unsigned char>& bytes) {
    std::string error;
    auto session = RecordingSession::start(settings, std::make_unique<MemorySink>(bytes), error);
    EXPECT_TRUE(session) << error;
    return session;
}

void recordBlock(RecordingSession& session, int32_t handle, unsigned char seed) {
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
    auto caller = [&](int32_t handle) {
        for (int i = 0; i < 300; ++i) recordBlock(*session, handle, static_cast<unsigned char>(i));
    };
    std::thread first(caller, 1);
    std::thread second(caller, 2);
    first.join();
    second.join();
    const recorder::SessionSummary summary = session->finish();
    EXPECT_EQ(summary.entries, 600u);
    EXPECT_EQ(summary.dropped, 0u);
    EXPECT_EQ(summary.bytes, bytes.size());

    const recording::Recording read = readBack(bytes);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.header.libraryPath, "/vendor/libisense.so");
    EXPECT_EQ(read.dropped, 0u);
    ASSERT_EQ(read.entries.size(), 600u);
    int next[3] = {0, 0, 0};
    for (const recording::Entry& entry : read.entries) {
        const int32_t handle = entry.arguments.at(0);
        ASSERT_TRUE(handle == 1 || handle == 2);
        EXPECT_EQ(entry.record, rectest::dataBlock(static_cast<unsigned char>(next[handle]++)));
    }
}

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
        longest = std::max(longest, platform::monotonicMicroseconds() - before);
    }
    const uint64_t total = platform::monotonicMicroseconds() - start;
    const uint64_t dropped = session->dropped();
    EXPECT_GT(dropped, 900u);
    EXPECT_LT(dropped, 1000u);
    // Generous bounds for a loaded machine under a sanitizer; a wait for the writer would
    // take until the writer is released, which is never during this loop.
    EXPECT_LT(total, 500000u) << "1000 calls took " << total << " us";
    EXPECT_LT(longest, 100000u) << "the longest call took " << longest << " us";
    EXPECT_TRUE(bytes.size() < 200) << "the held writer wrote only the header";

    writerHeld.store(false);
    const recorder::SessionSummary summary = session->finish();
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
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return block;
}

TEST(RecordingSession, ASizeLimitLeavesCallsOutAndTheFileStillEnds) {
    std::vector<unsigned char> bytes;
    SessionSettings settings;
    settings.sizeLimitBytes = 3000;
    settings.frameBytes = 1;  // a frame a writer round
    auto session = startSession(settings, bytes);
    ASSERT_TRUE(session);
    const int32_t arguments[1] = {1};
    for (uint32_t i = 0; i < 200; ++i) {
        const std::vector<unsigned char> block = noisyBlock(i);
        session->record(recording::kGetData, 1, arguments, 1, RecordState::bytes, block.data(),
                        static_cast<uint32_t>(block.size()));
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    const recorder::SessionSummary summary = session->finish();
    EXPECT_GT(summary.overLimit, 0u);
    EXPECT_EQ(summary.entries + summary.overLimit + summary.dropped, 200u);
    // The end entry may pass the limit by its own frame, no more.
    EXPECT_LT(bytes.size(), 3000u + 200u);
    const recording::Recording read = readBack(bytes);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.entries.size(), summary.entries);
    EXPECT_EQ(read.dropped, summary.overLimit + summary.dropped);
}

}  // namespace
