// The recording reader: a whole file reads back entry for entry, and every kind of damage
// is refused with the byte offset and the problem; salvage keeps what lies before a
// damaged end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "driver/unitclient/IsdApi.h"
#include "recording/RecordingReader.h"
#include "tests/recording/RecordingBuilder.h"

namespace {

using recording::ReadProblem;
using recording::Recording;
using rectest::dataBlock;
using rectest::EntrySpec;
using rectest::RecordingBuilder;

// Two frames: an open, the tracker configuration and a data block; then a failed script
// and a second data block, with the end entry (3 dropped).
RecordingBuilder twoFrames() {
    // The tests lean on this exact shape: frame 0 holds three calls, frame 1 two calls and the end
    // entry. A strict read gives 5 entries, since the end entry shows up as complete and dropped
    // instead, and a salvage that loses frame 1 gives 3.
    RecordingBuilder builder;
    std::vector<unsigned char> tracker(isd::kTrackerConfigSize, 0);
    tracker[4] = 1;
    tracker[8] = 8;
    builder.frame({{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}},
                   {recording::kGetTrackerConfig, 1, {1, 0}, tracker},
                   {recording::kGetData, 1, {1}, dataBlock(10)}});
    // The record is these six characters without a closing zero, because the vector is built from
    // the string's own range.
    const std::string script = "R1\rR2\r";
    builder.frame({{recording::kSendScript, 0, {1}, {script.begin(), script.end()}},
                   {recording::kGetData, 1, {1}, dataBlock(20)}},
                  true, 3);
    return builder;
}

TEST(RecordingReader, ReadsBackEveryEntryWithItsArgumentsResultAndRecord) {
    const RecordingBuilder builder = twoFrames();
    const std::vector<unsigned char> bytes = builder.bytes();
    Recording read;
    ReadProblem problem;
    ASSERT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem))
        << problem.offset << ": " << problem.what;
    EXPECT_TRUE(problem.what.empty());
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.dropped, 3u);
    EXPECT_EQ(read.header.platform, "test");
    EXPECT_EQ(read.header.libraryPath, "/opt/vendor/libisense.so");
    EXPECT_EQ(read.header.startWallMicroseconds, 1766070000000000);
    // Fatal on a mismatch, because the checks below index entries 0 to 4.
    ASSERT_EQ(read.entries.size(), 5u);
    EXPECT_EQ(read.entries[0].kind, recording::kOpenTracker);
    EXPECT_EQ(read.entries[0].arguments, (std::vector<int32_t>{0, 0, 0, 0}));
    // One of the two bytes that twoFrames() sets in an otherwise zero record, so it shows that the
    // record kept its alignment.
    EXPECT_EQ(read.entries[1].record[8], 8);
    EXPECT_EQ(read.entries[2].record, dataBlock(10));
    EXPECT_EQ(read.entries[3].result, 0);
    EXPECT_EQ(std::string(read.entries[3].record.begin(), read.entries[3].record.end()),
              "R1\rR2\r");
    EXPECT_EQ(read.entries[4].record, dataBlock(20));
    // Both lie in the second frame, where the builder wrote them at 5010000 and 5011000.
    EXPECT_LT(read.entries[3].monotonicMicroseconds, read.entries[4].monotonicMicroseconds);
}

// One way to spoil a valid file. apply gets the bytes together with the builder that made them,
// whose frameOffset() goes on giving the places of the undamaged file.
struct Damage {
    const char* name;
    // Changes the file; returns the offset the reader must name.
    std::function<std::size_t(std::vector<unsigned char>&, const RecordingBuilder&)> apply;
    // Matched as a substring, so a number that depends on compression can be left off, as in "3
    // of" without the total.
    const char* problem;  // part of the reader's text
};

// Writes the builder's header again with the version and station count the bytes now hold,
// its CRC made anew, so that the field is what the reader refuses.
void resealHeader(std::vector<unsigned char>& bytes) {
    // Works in place because the file was made with the builder's default header, whose strings
    // give the same encoded length. Only the fields at bytes 8 and 18 are carried over; a change
    // to another field would be overwritten with its default.
    recording::Header header = RecordingBuilder().header();
    header.version = recording::getU32(bytes.data() + 8);
    header.stationsPerBlock = recording::getU16(bytes.data() + 18);
    const std::vector<unsigned char> sealed = recording::encodeHeader(header);
    std::copy(sealed.begin(), sealed.end(), bytes.begin());
}

// Where an expected offset depends on the encoded length of a header or frame, it is worked out
// from the builder; the plain numbers 8 and 18 are places of fields in the header.
const Damage kDamages[] = {
    {"NotARecording",
     [](std::vector<unsigned char>& b, const RecordingBuilder&) {
         b[0] = 'X';
         return std::size_t{0};
     },
     "not a recording"},
    {"HeaderCutShort",
     [](std::vector<unsigned char>& b, const RecordingBuilder&) {
         // Thirty bytes leave the start of the file intact, so it is still recognised as a
         // recording; the expected offset is where the bytes run out.
         b.resize(30);
         return std::size_t{30};
     },
     "the header is cut short"},
    {"OtherFormatVersion",
     [](std::vector<unsigned char>& b, const RecordingBuilder&) {
         recording::putU32(b.data() + 8, 2);
         resealHeader(b);
         return std::size_t{8};
     },
     "format version 2, but this build reads version 1"},
    {"OtherNumberOfStations",
     [](std::vector<unsigned char>& b, const RecordingBuilder&) {
         recording::putU16(b.data() + 18, 12);
         resealHeader(b);
         return std::size_t{18};
     },
     "for 12 stations of 136 bytes a data block, but this build reads 8 of 136"},
    {"HeaderCorrupt",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // Without a reseal the flipped bit leaves the CRC stale. The problem is expected at the
         // header's last four bytes and not at byte 20, since a CRC cannot tell which byte
         // changed.
         b[20] ^= 0x40;
         return builder.frameOffset(0) - 4;
     },
     "the header is corrupt"},
    {"FrameCorrupt",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // Flips one bit in the payload, past the frame head. The check covers the frame as a
         // whole, so its start is the offset expected.
         b[builder.frameOffset(1) + recording::kFrameHeadSize + 5] ^= 0x01;
         return builder.frameOffset(1);
     },
     "the frame is corrupt (its CRC does not match)"},
    {"FrameCutShort",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // Keeps the whole head and 3 bytes of payload, so the reader can still compare the size
         // in the head with what is there.
         b.resize(builder.frameOffset(1) + recording::kFrameHeadSize + 3);
         return builder.frameOffset(1);
     },
     "the frame is cut short (3 of"},
    {"FrameHeadCutShort",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         b.resize(builder.frameOffset(1) + 7);
         return builder.frameOffset(1);
     },
     "the frame head is cut short (7 of 20 bytes)"},
    {"NoFrameBeginsHere",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         b[builder.frameOffset(1)] = 'x';
         return builder.frameOffset(1);
     },
     "no frame begins here"},
    {"FrameClaimsMoreThanZlibCanGive",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // 16 MiB from the few compressed bytes: refused before anything is allocated.
         recording::putU32(b.data() + builder.frameOffset(1) + 8, 16u << 20);
         // Exactly 16 MiB is within the limit that the next case exceeds by one, so the refusal
         // here has to come from comparing the declared size with the few bytes stored.
         return builder.frameOffset(1) + 8;
     },
     "more than zlib gives"},
    {"FrameSizeBeyondTheFormat",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // 16 << 20 is 16777216, so this is the smallest size that is refused for its own sake.
         recording::putU32(b.data() + builder.frameOffset(0) + 8, (16u << 20) + 1);
         return builder.frameOffset(0) + 8;
     },
     "the frame's size 16777217 is impossible"},
    {"EntryCountBeyondTheFrame",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // 0x7fffffff is 2147483647. The declared plain size before it is left alone, so the count
         // is refused because that many entries cannot fit in the frame.
         recording::putU32(b.data() + builder.frameOffset(0) + 12, 0x7fffffff);
         return builder.frameOffset(0) + 12;
     },
     "entry count 2147483647 does not fit"},
    {"Empty",
     [](std::vector<unsigned char>& b, const RecordingBuilder&) {
         b.clear();
         return std::size_t{0};
     },
     "not a recording (the file is empty)"},
    {"EndsWithoutItsEnd",
     [](std::vector<unsigned char>& b, const RecordingBuilder& builder) {
         // Cuts on a frame boundary: what remains is whole and only the end entry is absent. The
         // expected offset is the file's new length, read after the resize.
         b.resize(builder.frameOffset(1));
         return b.size();
     },
     "ends without its end entry"},
};

// An empty fixture that ties the Damage parameter to the TEST_P bodies; each of them runs once per
// row of kDamages.
class RecordingDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(RecordingDamage, IsRefusedNamingTheOffsetAndTheProblem) {
    const RecordingBuilder builder = twoFrames();
    std::vector<unsigned char> bytes = builder.bytes();
    // apply changes bytes as well as returning the offset, so it has to run before the parse.
    const std::size_t offset = GetParam().apply(bytes, builder);
    Recording read;
    ReadProblem problem;
    EXPECT_FALSE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
    EXPECT_EQ(problem.offset, offset) << problem.what;
    EXPECT_NE(problem.what.find(GetParam().problem), std::string::npos) << problem.what;
}

#ifdef TRACK_PYTHON_READER
// The reader written in Python from docs/recording.md alone (tools/isdrec.py) takes and
// refuses what this reader takes and refuses, at the same byte.
TEST_P(RecordingDamage, IsRefusedAtTheSameByteByAReaderWrittenFromTheDocument) {
    const RecordingBuilder builder = twoFrames();
    std::vector<unsigned char> bytes = builder.bytes();
    GetParam().apply(bytes, builder);
    // The case's name keeps the files of different cases apart when tests run side by side.
    const std::string path = ::testing::TempDir() + "python-" + GetParam().name + ".isdrec";
    const std::string out = path + ".out";
    {
        // The inner block closes the stream, so the bytes are written out before the other process
        // opens the file.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Output and errors are sent to one file because std::system hands back only a status.
    const std::string command =
        std::string(TRACK_PYTHON) + " " + TRACK_PYTHON_READER + " " + path + " > " + out + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()) != 0, true) << "the Python reader took it";
    std::ifstream said(out);
    std::string line;
    std::getline(said, line);
    Recording read;
    ReadProblem problem;
    ASSERT_FALSE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
    // rfind with position 0 matches only at the start of the line. The offset must agree with this
    // reader's, while the wording after the colon may differ.
    EXPECT_EQ(line.rfind("refused " + path + " byte " + std::to_string(problem.offset) + ": ", 0),
              0u)
        << line << " | ours: byte " << problem.offset << ": " << problem.what;
    std::remove(path.c_str());
    std::remove(out.c_str());
}

TEST(RecordingReader, AReaderWrittenFromTheDocumentReadsAWholeRecordingAlike) {
    const std::vector<unsigned char> bytes = twoFrames().bytes();
    const std::string path = ::testing::TempDir() + "python-whole.isdrec";
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command = std::string(TRACK_PYTHON) + " " + TRACK_PYTHON_READER + " " + path +
                                " > " + path + ".out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream said(path + ".out");
    std::string line;
    std::getline(said, line);
    // Five calls, two of them data blocks, 3 dropped, one file.
    EXPECT_EQ(line, "accepted 5 2 3 1");
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
}
#endif

// The name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Recording, RecordingDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingReader, RefusesADataBlockOfAnotherNumberOfStations) {
    RecordingBuilder builder;
    // 12 stations of 136 bytes make 1632, while the header still says 8, which make 1088. The end
    // entry is there so that its absence cannot be the reason for the refusal.
    builder.frame({{recording::kGetData, 1, {1}, std::vector<unsigned char>(136 * 12, 0)}}, true);
    const std::vector<unsigned char> bytes = builder.bytes();
    Recording read;
    ReadProblem problem;
    EXPECT_FALSE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
    // The entry lies inside compressed bytes and has no offset of its own in the file, so the
    // frame's is given.
    EXPECT_EQ(problem.offset, builder.frameOffset(0));
    EXPECT_NE(problem.what.find("a data block of 1632 bytes"), std::string::npos) << problem.what;
}

TEST(RecordingReader, SalvageKeepsTheFramesBeforeADamagedEnd) {
    const RecordingBuilder builder = twoFrames();
    std::vector<unsigned char> bytes = builder.bytes();
    bytes.resize(bytes.size() - 2);  // the host died while writing the last frame
    recording::ReadOptions salvage;
    salvage.salvage = true;
    Recording read;
    ReadProblem problem;
    // A salvage returns true and still fills problem, which then tells where the loss begins.
    ASSERT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem, salvage));
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(problem.offset, builder.frameOffset(1));
    ASSERT_EQ(read.entries.size(), 3u);  // the first frame's
    EXPECT_EQ(read.entries[2].record, dataBlock(10));
}

TEST(RecordingReader, SalvagePassesOverADamagedFrameToTheNextWholeOne) {
    RecordingBuilder builder;
    builder.frame({{recording::kOpenTracker, 1, {0, 0, 0, 0}, {}},
                   {recording::kGetData, 1, {1}, dataBlock(10)}});
    builder.frame({{recording::kGetData, 1, {1}, dataBlock(20)}});
    builder.frame({{recording::kGetData, 1, {1}, dataBlock(30)}}, true);
    const std::vector<unsigned char> whole = builder.bytes();
    struct Case {
        const char* name;
        std::size_t at;  // the byte damaged, in the middle frame
    };
    // Each place defeats a different step of reading: a bad payload fails its check, a bad magic
    // hides the start of the frame, and a bad size no longer leads to the next frame.
    const Case cases[] = {
        {"its compressed bytes", builder.frameOffset(1) + recording::kFrameHeadSize + 2},
        {"its magic", builder.frameOffset(1)},
        {"its declared size", builder.frameOffset(1) + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = whole;
        // XOR with a non-zero value changes the byte whatever it held; the strict read below
        // confirms that this counts as damage.
        bytes[c.at] ^= 0x5a;
        Recording read;
        ReadProblem problem;
        EXPECT_FALSE(recording::parseRecording(bytes.data(), bytes.size(), read, problem));
        recording::ReadOptions salvage;
        salvage.salvage = true;
        // Reuses read and problem from the refused parse, so the count of 3 below also requires
        // that nothing from the first read stays behind.
        ASSERT_TRUE(recording::parseRecording(bytes.data(), bytes.size(), read, problem, salvage));
        EXPECT_EQ(problem.offset, builder.frameOffset(1)) << problem.what;
        // complete tells that the end entry was read, not that no frame is missing: the call with
        // dataBlock(20) is gone and this still holds.
        EXPECT_TRUE(read.complete);  // the end, in the frame after the damage
        ASSERT_EQ(read.entries.size(), 3u);
        EXPECT_EQ(read.entries[1].record, dataBlock(10));
        EXPECT_EQ(read.entries[2].record, dataBlock(30));
    }
}

TEST(RecordingReader, AFolderIsRefusedAsNoRecording) {
    Recording read;
    std::string message;
    const std::string folder = ::testing::TempDir();
    EXPECT_FALSE(recording::readRecordingFile(folder, read, message));
    EXPECT_EQ(message, folder + ": cannot read the file (it is a folder)");
}

TEST(RecordingReader, AFileMessageNamesThePathTheOffsetAndTheProblem) {
    const std::string path = ::testing::TempDir() + "reader-cut.isdrec";
    const RecordingBuilder builder = twoFrames();
    std::vector<unsigned char> bytes = builder.bytes();
    bytes.resize(builder.frameOffset(1) + 7);
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    Recording read;
    std::string message;
    EXPECT_FALSE(recording::readRecordingFile(path, read, message));
    EXPECT_EQ(message, path + ": byte " + std::to_string(builder.frameOffset(1)) +
                           ": the frame head is cut short (7 of 20 bytes)");
    // A file that cannot be opened has no byte to name, so the message goes straight from the path
    // to the problem.
    EXPECT_FALSE(recording::readRecordingFile(path + ".missing", read, message));
    EXPECT_EQ(message, path + ".missing: cannot read the file");
    std::remove(path.c_str());
}

}  // namespace
