// The replay streams: a long recording is replayed block for block while the program holds
// no more than a frame or two of it, a replay paced by times finds the block due across
// frame boundaries, and the recorder's losses are told when the recording is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"
#include "recording/FrameEncoder.h"
#include "recording/RecordingReader.h"
#include "sim/Replay.h"
#include "tests/recording/HeapCounter.h"
#include "tests/recording/RecordingBuilder.h"

namespace {

using rectest::EntrySpec;
using rectest::RecordingBuilder;

constexpr uint32_t kBlocksPerFrame = 50;

// A data block that carries its number in its first station's first bytes.
std::vector<unsigned char> numberedBlock(uint32_t number) {
    std::vector<unsigned char> block = rectest::dataBlock(static_cast<unsigned char>(number));
    std::memcpy(block.data() + 4, &number, sizeof number);
    return block;
}

uint32_t numberOf(const unsigned char* block) {
    uint32_t number = 0;
    std::memcpy(&number, block + 4, sizeof number);
    return number;
}

// One unit (handle 1) opened, its tracker configuration read, then blocks data blocks in
// frames of blocksPerFrame, then its close and the end.
RecordingBuilder longRecording(uint32_t blocks, uint32_t blocksPerFrame = kBlocksPerFrame) {
    RecordingBuilder builder;
    builder.frame({{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}},
                   {recording::kGetTrackerConfig,
                    1,
                    {1, 0},
                    std::vector<unsigned char>(isd::kTrackerConfigSize, 7)}});
    for (uint32_t first = 0; first < blocks; first += blocksPerFrame) {
        std::vector<EntrySpec> frame;
        for (uint32_t n = first; n < first + blocksPerFrame && n < blocks; ++n) {
            frame.push_back({recording::kGetData, 1, {1}, numberedBlock(n)});
        }
        builder.frame(frame);
    }
    builder.frame({{recording::kCloseTracker, 1, {1}, {}}}, true);
    return builder;
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(ReplayStream, ALongRecordingIsReplayedInOrderHoldingAFrameAtATime) {
    // 20,000 blocks: 22 MB of entries, which a replay holding the recording decoded would
    // hold at once.
    const uint32_t blocks = 20000;
    const std::string path = writeFile("replay-long.isdrec", longRecording(blocks).bytes());
    heapcount::resetPeak();
    const std::size_t before = heapcount::heldBytes();
    {
        std::string error;
        const auto replay = isdsim::ReplayRecording::load(path, false, error);
        ASSERT_NE(replay, nullptr) << error;
        ASSERT_EQ(replay->units().size(), 1u);
        EXPECT_EQ(replay->units()[0].blocks, blocks);
        isdsim::ReplayUnit unit(replay, 0, false, 0);
        alignas(4) unsigned char block[isd::kDataBlockSize];
        unsigned char config[isd::kTrackerConfigSize] = {};
        std::string note;
        EXPECT_EQ(unit.answer(recording::kGetTrackerConfig, 0, config, sizeof config, note), 1);
        EXPECT_EQ(config[0], 7);
        for (uint32_t n = 0; n < blocks; ++n) {
            note.clear();
            ASSERT_EQ(unit.getData(block, 0, note), 1);
            ASSERT_EQ(numberOf(block), n);
        }
        note.clear();
        EXPECT_EQ(unit.getData(block, 0, note), 1);
        EXPECT_EQ(numberOf(block), blocks - 1);
        EXPECT_NE(note.find("replay held"), std::string::npos) << note;
    }
    const std::size_t most = heapcount::peakBytes() - before;
    EXPECT_LT(most, std::size_t{1} << 20) << "the replay held " << most << " bytes at most";
    std::remove(path.c_str());
}

TEST(ReplayStream, PacedByTimesDeliversTheBlockDueAcrossFrames) {
    const uint32_t blocks = 400;
    const RecordingBuilder builder = longRecording(blocks);
    const std::vector<unsigned char> bytes = builder.bytes();
    // The reference: the decoded recording, its blocks' times since the open.
    recording::Recording read;
    recording::ReadProblem problem;
    ASSERT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
    const uint64_t opened = read.entries[0].monotonicMicroseconds;
    std::vector<uint64_t> times;
    for (const recording::Entry& entry : read.entries) {
        if (entry.kind == recording::kGetData)
            times.push_back(entry.monotonicMicroseconds - opened);
    }
    ASSERT_EQ(times.size(), blocks);
    const auto expectedAt = [&](uint64_t elapsed) {
        uint64_t due = 0;
        while (due + 1 < times.size() && times[due + 1] <= elapsed) ++due;
        return due;
    };
    std::string error;
    const auto replay = isdsim::ReplayRecording::fromBytes(bytes, false, error);
    ASSERT_NE(replay, nullptr) << error;
    isdsim::ReplayUnit unit(replay, 0, true, 1000);
    alignas(4) unsigned char block[isd::kDataBlockSize];
    // Before the first block, on a frame's first and last block, between frames, and long
    // after the last.
    const uint64_t elapsedTimes[] = {0,          times[0],          times[49],
                                     times[50],  times[50] + 1,     times[199] + 999,
                                     times[250], times[blocks - 1], times[blocks - 1] + 1000000};
    uint64_t last = UINT64_MAX;
    for (const uint64_t elapsed : elapsedTimes) {
        SCOPED_TRACE(elapsed);
        std::string note;
        ASSERT_EQ(unit.getData(block, 1000 + elapsed, note), 1);
        const uint64_t due = expectedAt(elapsed);
        EXPECT_EQ(numberOf(block), due);
        // Asked again before the next block is due, the same block is held, no longer new.
        EXPECT_EQ(note.find("held") != std::string::npos, due == last) << note;
        last = due;
    }
}

TEST(ReplayStream, TheRecordersLossesAreToldWithTheirTime) {
    RecordingBuilder builder;
    builder.frame({{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}},
                   {static_cast<uint8_t>(recording::EntryKind::dropped), 0, {942, 0}, {}},
                   {recording::kGetData, 1, {1}, numberedBlock(0)},
                   {static_cast<uint8_t>(recording::EntryKind::dropped), 0, {1000, 0}, {}}},
                  true, 1010);
    std::string error;
    const auto replay = isdsim::ReplayRecording::fromBytes(builder.bytes(), false, error);
    ASSERT_NE(replay, nullptr) << error;
    const std::vector<std::string>& told = replay->notices();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].rfind("942 calls were dropped at ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(" while the disk was slow"), std::string::npos) << told[0];
    EXPECT_EQ(told[1].rfind("58 calls were dropped at ", 0), 0u) << told[1];
    EXPECT_EQ(told[2].rfind("10 calls were not written", 0), 0u) << told[2];
}

TEST(ReplayStream, ASalvagedReplaySaysWhereReadingStoppedAndWhatItKept) {
    const RecordingBuilder builder = longRecording(120);
    std::vector<unsigned char> bytes = builder.bytes();
    bytes.resize(builder.frameOffset(2) + 10);  // the host died while writing frame 2
    std::string error;
    EXPECT_EQ(isdsim::ReplayRecording::fromBytes(bytes, false, error), nullptr);
    EXPECT_NE(error.find("byte " + std::to_string(builder.frameOffset(2))), std::string::npos)
        << error;
    const auto replay = isdsim::ReplayRecording::fromBytes(bytes, true, error);
    ASSERT_NE(replay, nullptr) << error;
    EXPECT_EQ(replay->units()[0].blocks, kBlocksPerFrame);
    const std::vector<std::string>& told = replay->notices();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(),
              "the recording: salvaged 52 calls in 2 frames; reading stopped at byte " +
                  std::to_string(builder.frameOffset(2)) + " of " + std::to_string(bytes.size()));
}

// Part 1 of a recording that goes on in a file of the given name: the open and 30 blocks.
std::vector<unsigned char> firstPart(const std::string& next) {
    RecordingBuilder part;
    std::vector<EntrySpec> blocks{{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}}};
    for (uint32_t n = 0; n < 30; ++n)
        blocks.push_back({recording::kGetData, 1, {1}, numberedBlock(n)});
    part.frame(blocks);
    part.frame({{static_cast<uint8_t>(recording::EntryKind::nextPart),
                 0,
                 {2, 0},
                 std::vector<unsigned char>(next.begin(), next.end())}},
               true);
    return part.bytes();
}

TEST(ReplayStream, TheRotatedPartsOfARecordingAreReplayedInOrder) {
    RecordingBuilder second;
    std::vector<EntrySpec> blocks;
    for (uint32_t n = 30; n < 70; ++n)
        blocks.push_back({recording::kGetData, 1, {1}, numberedBlock(n)});
    second.frame(blocks);
    second.frame({{recording::kCloseTracker, 1, {1}, {}}}, true);
    const std::string first = writeFile("rotated.isdrec", firstPart("rotated.part2.isdrec"));
    const std::string next = writeFile("rotated.part2.isdrec", second.bytes());

    std::string error;
    {
        // In a scope of its own: on Windows the parts it holds open could not be removed.
        const auto replay = isdsim::ReplayRecording::load(first, false, error);
        ASSERT_NE(replay, nullptr) << error;
        ASSERT_EQ(replay->parts().size(), 2u);
        EXPECT_EQ(replay->parts()[1], next);
        ASSERT_EQ(replay->units().size(), 1u);
        EXPECT_EQ(replay->units()[0].blocks, 70u);
        isdsim::ReplayUnit unit(replay, 0, false, 0);
        alignas(4) unsigned char block[isd::kDataBlockSize];
        for (uint32_t n = 0; n < 70; ++n) {
            std::string note;
            ASSERT_EQ(unit.getData(block, 0, note), 1) << note;
            ASSERT_EQ(numberOf(block), n);
        }
    }

    // A part may only name a file beside it; a missing one is refused by its path.
    const std::string elsewhere = writeFile("rotated-elsewhere.isdrec", firstPart("../x.isdrec"));
    EXPECT_EQ(isdsim::ReplayRecording::load(elsewhere, false, error), nullptr);
    EXPECT_EQ(error, elsewhere + ": the next part's name \"../x.isdrec\" is not a file beside it");
    std::remove(next.c_str());
    EXPECT_EQ(isdsim::ReplayRecording::load(first, false, error), nullptr);
    EXPECT_EQ(error, next + ": cannot read the file");
    std::remove(first.c_str());
    std::remove(elsewhere.c_str());
}

TEST(ReplayStream, ACraftedFileOfEndlessOpensIsRefusedBeforeItTakesTheMemory) {
    // Frames of 16 MiB of zeros, each from 16 KB: every 28 bytes an ISD_OpenTracker entry
    // without arguments, some 600,000 units a frame for a replay to keep.
    RecordingBuilder empty;
    std::vector<unsigned char> bytes = empty.bytes();
    const uint32_t count = (16u << 20) / recording::kEntryHeadSize;
    const std::vector<unsigned char> zeros(count * recording::kEntryHeadSize, 0);
    std::vector<unsigned char> frame;
    ASSERT_TRUE(recording::encodeFrame(zeros.data(), zeros.size(), count, frame));
    const std::size_t firstFrame = bytes.size();
    for (int n = 0; n < 3; ++n) bytes.insert(bytes.end(), frame.begin(), frame.end());
    const std::string path = writeFile("replay-opens.isdrec", bytes);
    bytes = std::vector<unsigned char>();
    heapcount::resetPeak();
    const std::size_t before = heapcount::heldBytes();
    std::string error;
    EXPECT_EQ(isdsim::ReplayRecording::load(path, false, error), nullptr);
    EXPECT_EQ(error, path + ": byte " + std::to_string(firstFrame) +
                         ": the recording holds more than 1 MiB of opens and calls besides its "
                         "data blocks, which a replay keeps in memory (the file is damaged or "
                         "not a recorder's)");
    const std::size_t most = heapcount::peakBytes() - before;
    // One frame's 16 MiB and the 1 MiB kept (with its vector's growth), no more.
    EXPECT_LT(most, std::size_t{20} << 20) << "the refusal took " << most << " bytes";
    std::remove(path.c_str());
}

// An address space nearly full refuses a large block while small ones are still had (a
// 32-bit trackhost.exe replaying for hours): the load, or the replay of a frame, is refused
// with a message, and nothing is thrown to the caller.
TEST(ReplayStream, WhereLargeBlocksAreRefusedTheReplayIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        uint32_t blocksPerFrame;  // 50 blocks make a frame of 56 KB, one of 1 KB
        std::size_t largestBlock;
        std::string said;  // after "PATH: "
    };
    const Case cases[] = {
        // 4,000 frames of one block: the index outgrows 32 KiB, each frame fits.
        {"index", 1, 32u << 10, "not enough memory to index the recording"},
        // 4,000 blocks in 80 frames: the index fits, a frame does not.
        {"frame", kBlocksPerFrame, 16u << 10, "not enough memory to read the frame ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(std::string("replay-refused-") + c.name + ".isdrec",
                                           longRecording(4000, c.blocksPerFrame).bytes());
        std::string error;
        std::shared_ptr<const isdsim::ReplayRecording> replay;
        heapcount::refuseBlocksOver(c.largestBlock);
        EXPECT_NO_THROW(replay = isdsim::ReplayRecording::load(path, false, error));
        heapcount::refuseBlocksOver(SIZE_MAX);
        EXPECT_EQ(replay, nullptr);
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        // With the memory back the same file loads.
        error.clear();
        EXPECT_NE(isdsim::ReplayRecording::load(path, false, error), nullptr) << error;
        std::remove(path.c_str());
    }
}

TEST(ReplayStream, AFrameThatCannotBeHeldDuringTheReplayIsReportedNotThrown) {
    // Block 0 alone in a frame of 1 KB, blocks 1 to 50 in one of 56 KB: the replay needs a
    // larger buffer for the second.
    RecordingBuilder builder;
    builder.frame({{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}}});
    builder.frame({{recording::kGetData, 1, {1}, numberedBlock(0)}});
    std::vector<EntrySpec> larger;
    for (uint32_t n = 1; n <= kBlocksPerFrame; ++n) {
        larger.push_back({recording::kGetData, 1, {1}, numberedBlock(n)});
    }
    builder.frame(larger);
    builder.frame({{recording::kCloseTracker, 1, {1}, {}}}, true);
    const std::string path = writeFile("replay-refused-later.isdrec", builder.bytes());
    std::string error;
    const auto replay = isdsim::ReplayRecording::load(path, false, error);
    ASSERT_NE(replay, nullptr) << error;
    isdsim::ReplayUnit unit(replay, 0, false, 0);
    alignas(4) unsigned char block[isd::kDataBlockSize];
    std::string note;
    ASSERT_EQ(unit.getData(block, 0, note), 1) << note;
    ASSERT_EQ(numberOf(block), 0u);
    note.clear();
    int32_t result = -1;
    heapcount::refuseBlocksOver(16u << 10);
    EXPECT_NO_THROW(result = unit.getData(block, 0, note));
    heapcount::refuseBlocksOver(SIZE_MAX);
    EXPECT_EQ(result, 0);
    EXPECT_NE(note.find("(the recording cannot be read: " + path + ": byte "), std::string::npos)
        << note;
    EXPECT_NE(note.find("not enough memory to read the frame ("), std::string::npos) << note;
    // And once it can be held, the replay goes on where it stopped.
    note.clear();
    ASSERT_EQ(unit.getData(block, 0, note), 1) << note;
    EXPECT_EQ(numberOf(block), 1u);
    std::remove(path.c_str());
}

}  // namespace
