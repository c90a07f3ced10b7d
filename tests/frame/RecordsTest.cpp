// The shared records: new records, pose and controller comparisons, buttons, the change
// mask and the time stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "frame/ChangeMask.h"
#include "frame/ConData.h"
#include "frame/FixedPoint.h"
#include "frame/RecordClock.h"
#include "frame/TraData.h"
#include "platform/ByteOrder.h"
#include "platform/Platform.h"

namespace {

// Builds a record over bytes that hold garbage, so that fields the constructor forgets show.
template <typename Record>
struct DirtyRecord {
    // The order matters: first the garbage, then the construction on top of it. Record is written
    // without parentheses on purpose, since "Record()" may zero the whole object first when the
    // type has no constructor of its own, and that would hide a forgotten field.
    DirtyRecord() {
        std::memset(storage, 0xAB, sizeof storage);
        record = new (storage) Record;
    }
    const unsigned char* bytes() const { return storage; }
    // Placement new needs storage aligned for Record, which a plain byte array does not promise.
    alignas(Record) unsigned char storage[sizeof(Record)];
    // Points into this object's own storage, so a copy of a DirtyRecord would still refer to the
    // original's record.
    Record* record;
};

// Puts a plain number into the byte order of the record's words. Fields kept in machine order,
// such as buttonBytes, must not go through it.
uint32_t net(uint32_t value) { return platform::hostToNetwork32(value); }

}  // namespace

TEST(TraDataRecord, NewRecordHasEveryWordCleared) {
    DirtyRecord<TraData> dirty;
    // Looks at raw bytes rather than named fields, so every word before the clock is covered,
    // reserved ones included. The clock and what follows it are left out.
    for (size_t i = 0; i < offsetof(TraData, clock); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dirty.bytes()[i], 0);
    }
}

TEST(TraDataRecord, GettersDecodeTheirOwnField) {
    TraData record;
    // The six values all differ, so a getter that decodes a neighbouring field cannot pass.
    record.x = encodePose(1.0f);
    record.y = encodePose(-2.0f);
    record.z = encodePose(3.5f);
    record.azim = encodePose(90.0f);
    record.elev = encodePose(-45.0f);
    record.roll = encodePose(179.5f);
    EXPECT_EQ(record.getX(), 1.0f);
    EXPECT_EQ(record.getY(), -2.0f);
    EXPECT_EQ(record.getZ(), 3.5f);
    EXPECT_EQ(record.getAzim(), 90.0f);
    EXPECT_EQ(record.getElev(), -45.0f);
    EXPECT_EQ(record.getRoll(), 179.5f);
}

TEST(TraDataRecord, SameRecordComparesTheSixDecodedPoseValuesOnly) {
    TraData base;
    base.x = encodePose(1.0f);
    base.y = encodePose(2.0f);
    base.z = encodePose(3.0f);
    base.azim = encodePose(10.0f);
    base.elev = encodePose(20.0f);
    base.roll = encodePose(30.0f);

    // Each case edits a copy of the base record; same is the answer expected when the copy is
    // compared with the base.
    struct Case {
        const char* what;
        std::function<void(TraData&)> change;
        bool same;
    };
    // The smallest pose changes are a single count: 1.0 is stored as 100000 and 1.00001 as 100001.
    // At this size single precision still tells neighbouring counts apart, so even these must be
    // noticed.
    const std::vector<Case> cases = {
        {"nothing", [](TraData&) {}, true},
        {"id", [](TraData& r) { r.id = net(7); }, true},
        {"time stamp",
         [](TraData& r) {
             r.seconds = net(1);
             r.microseconds = net(2000);
         },
         true},
        {"reserved words",
         [](TraData& r) {
             r.reserved1 = 1;
             r.reserved4 = 4;
         },
         true},
        {"clock",
         [](TraData& r) {
             r.clock.seconds = 99;
             r.clock.milliseconds = 5;
         },
         true},
        {"x", [](TraData& r) { r.x = encodePose(1.00001f); }, false},
        {"y", [](TraData& r) { r.y = encodePose(-2.0f); }, false},
        {"z", [](TraData& r) { r.z = toNetworkWord(fromNetworkWord(r.z) + 1); }, false},
        {"azim", [](TraData& r) { r.azim = 0; }, false},
        {"elev", [](TraData& r) { r.elev = 0; }, false},
        {"roll", [](TraData& r) { r.roll = toNetworkWord(fromNetworkWord(r.roll) - 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraData other = base;
        c.change(other);
        EXPECT_EQ(sameRecord(base, other), c.same);
        // The comparison is asked both ways round because its answer must not depend on the order
        // of the arguments.
        EXPECT_EQ(sameRecord(other, base), c.same);
    }
}

TEST(TraDataRecord, WordsWithTheSameDecodedValueAreTheSame) {
    // 16777216 and 16777217 counts are one and the same single-precision value.
    TraData first;
    TraData second;
    // Above 2^24 neighbouring floats are 2 apart, so 16777217 becomes 16777216 when converted. The
    // stored words differ, and a comparison of words or bytes would wrongly report a change. For
    // poses this begins at about 167.77 units.
    first.x = toNetworkWord(16777216);
    second.x = toNetworkWord(16777217);
    EXPECT_TRUE(sameRecord(first, second));
}

// The six pose words and the number in network order; the time stamp is not touched.
TEST(TraDataRecord, SetTrackerPoseEncodesEveryWord) {
    TraData record;
    // A recognisable value is put in first, so that any write to the time stamp by setTrackerPose
    // shows.
    record.seconds = 0xAABBCCDDu;
    setTrackerPose(record, 9, 1.5f, -2.0f, 0.125f, 180.0f, -90.0f, 45.25f);
    EXPECT_EQ(fromNetworkWord(record.id), 9);
    // Each count is the value times 100000, cut to an integer: 0.125 gives 12500 and 45.25 gives
    // 4525000.
    const int32_t expected[6] = {150000, -200000, 12500, 18000000, -9000000, 4525000};
    const uint32_t words[6] = {record.x, record.y, record.z, record.azim, record.elev, record.roll};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fromNetworkWord(words[i]), expected[i]) << i;
    EXPECT_EQ(record.seconds, 0xAABBCCDDu);
}

TEST(ConDataRecord, ControllerLayoutKeepsCountsBeyondTheRecord) {
    struct Case {
        uint32_t valuators, buttons;
        int32_t valuatorCount, buttonCount, buttonOffset;  // after a layout of 2 and 8
    };
    // The buttons follow the valuators in use, so their offset is 36 + 4 * valuatorCount: 36 for
    // none, 44 for 2 and 164 for 32. In the last row both counts exceed 32, so the earlier 2 and 8
    // stay with their offset, while the id is still replaced.
    const Case cases[] = {
        {2, 8, 2, 8, 44}, {0, 0, 0, 0, 36}, {32, 32, 32, 32, 164}, {33, 40, 2, 8, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valuators) + " " + std::to_string(c.buttons));
        ConData record;
        // This first layout supplies the values that a refused second one has to keep. On a fresh
        // record, kept counts would look the same as cleared ones.
        setControllerLayout(record, 2, 2, 8);
        setControllerLayout(record, 7, c.valuators, c.buttons);
        EXPECT_EQ(fromNetworkWord(record.id), 7);
        EXPECT_EQ(fromNetworkWord(record.valuatorOffset), 36);
        EXPECT_EQ(fromNetworkWord(record.valuatorCount), c.valuatorCount);
        EXPECT_EQ(fromNetworkWord(record.buttonCount), c.buttonCount);
        EXPECT_EQ(fromNetworkWord(record.buttonOffset), c.buttonOffset);
    }
}

TEST(ConDataRecord, SetValuatorOnlyWithinTheValuatorsInUse) {
    ConData record;
    // Valuators are numbered from 1, so number 1 is stored in valuators[0]. The limit is the count
    // set here: number 3 is refused although the array has room for 32.
    setControllerLayout(record, 1, 2, 0);
    EXPECT_TRUE(setValuator(record, 1, 0.5f));
    EXPECT_TRUE(setValuator(record, 2, -1.25f));
    EXPECT_FALSE(setValuator(record, 0, 9.0f));
    EXPECT_FALSE(setValuator(record, 3, 9.0f));
    // Valuators are stored in thousandths: 0.5 becomes 500 and -1.25 becomes -1250.
    EXPECT_EQ(fromNetworkWord(record.valuators[0]), 500);
    EXPECT_EQ(fromNetworkWord(record.valuators[1]), -1250);
    // The refused call for number 3 would have left the encoded 9.0 in this slot.
    EXPECT_EQ(record.valuators[2], 0u);
}

TEST(ConDataRecord, NewRecordHasCountsValuatorsAndButtonsClearedAndFourButtonBytes) {
    DirtyRecord<ConData> dirty;
    const ConData& record = *dirty.record;
    EXPECT_EQ(record.id, 0u);
    EXPECT_EQ(record.reserved1, 0u);
    EXPECT_EQ(record.seconds, 0u);
    EXPECT_EQ(record.microseconds, 0u);
    EXPECT_EQ(record.reserved4, 0u);
    EXPECT_EQ(record.valuatorCount, 0u);
    EXPECT_EQ(record.buttonCount, 0u);
    for (uint32_t k = 0; k < kMaxValuators; ++k) EXPECT_EQ(record.valuators[k], 0u) << k;
    for (uint8_t byte : record.buttons) EXPECT_EQ(byte, 0);
    // Unlike the counts, this field is a plain number. Converted like them, a 4 would read as
    // 0x04000000 on a little-endian machine.
    EXPECT_EQ(record.buttonBytes, 4u);  // machine order
}

TEST(ConDataRecord, SetButtonChecksNumberBytesAndCountThenSetsTheBit) {
    // The before and after arrays hold the four button bytes around the call; ok is the expected
    // return value.
    struct Case {
        uint32_t buttonCount;
        uint32_t buttonBytes;
        uint32_t n;
        int32_t value;
        uint8_t before[4];
        bool ok;
        uint8_t after[4];
    };
    // Button n is bit (n - 1) % 8 of byte (n - 1) / 8, so button 16 is bit 7 of byte 1, which is
    // 0x80. A positive value sets the bit, while zero or a negative one clears it. The number must
    // be at least 1, within buttonCount, and its byte within buttonBytes.
    const Case cases[] = {
        {0, 4, 1, 1, {0, 0, 0, 0}, false, {0, 0, 0, 0}},    // a new record has no buttons
        {1, 4, 1, 1, {0, 0, 0, 0}, true, {0x01, 0, 0, 0}},  // button 1: lowest bit of byte 0
        {16, 4, 8, 1, {0, 0, 0, 0}, true, {0x80, 0, 0, 0}},
        {16, 4, 9, 1, {0, 0, 0, 0}, true, {0, 0x01, 0, 0}},     // button 9: lowest bit of byte 1
        {16, 4, 9, 0, {0, 0xFF, 0, 0}, true, {0, 0xFE, 0, 0}},  // 0 clears
        {16, 4, 9, -5, {0, 0x01, 0, 0}, true, {0, 0, 0, 0}},    // so does a negative value
        {16, 4, 16, 7, {0, 0, 0, 0}, true, {0, 0x80, 0, 0}},
        {16, 4, 17, 1, {0, 0, 0, 0}, false, {0, 0, 0, 0}},  // beyond buttonCount
        {32, 4, 32, 1, {0, 0, 0, 0}, true, {0, 0, 0, 0x80}},
        {32, 4, 0, 1, {0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {32, 4, 33, 1, {0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {16, 1, 9, 1, {0, 0, 0, 0}, false, {0, 0, 0, 0}},  // byte 1 is beyond buttonBytes
        {16, 1, 8, 1, {0, 0, 0, 0}, true, {0x80, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.buttonCount) + " bytes " +
                     std::to_string(c.buttonBytes) + " n " + std::to_string(c.n) + " value " +
                     std::to_string(c.value));
        ConData record;
        // The fields are written directly so that count and byte limit can be varied
        // independently. Only the count is converted to network order.
        record.buttonCount = net(c.buttonCount);
        record.buttonBytes = c.buttonBytes;
        std::memcpy(record.buttons, c.before, 4);
        EXPECT_EQ(setButton(record, c.n, c.value), c.ok);
        // All four bytes are compared, which shows both a bit set in the wrong byte and a refused
        // call that changed something.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(record.buttons[i], c.after[i]) << "byte " << i;
    }
}

TEST(ConDataRecord, SameRecordComparesCountsValuatorsInUseAndWholeButtonBytes) {
    ConData base;
    base.valuatorCount = net(3);
    // Ten buttons reach into the second byte and leave six of its bits unused; the cases below
    // rely on those spare bits.
    base.buttonCount = net(10);
    base.valuators[0] = encodeValuator(0.25f);
    base.valuators[1] = encodeValuator(-1.0f);
    base.valuators[2] = encodeValuator(0.5f);
    base.buttons[0] = 0x05;
    base.buttons[1] = 0x02;

    struct Case {
        const char* what;
        std::function<void(ConData&)> change;
        bool same;
    };
    // Valuators count only up to valuatorCount, but buttons are compared by whole bytes. Setting
    // 0x80 in byte 1 touches button 16, beyond the ten in use, and still makes the records differ.
    const std::vector<Case> cases = {
        {"nothing", [](ConData&) {}, true},
        {"id and time stamp",
         [](ConData& r) {
             r.id = net(3);
             r.seconds = net(5);
         },
         true},
        {"offsets and clock",
         [](ConData& r) {
             r.buttonOffset = net(48);
             r.clock.seconds = 1;
         },
         true},
        {"buttonCount only", [](ConData& r) { r.buttonCount = net(11); }, false},
        {"valuatorCount", [](ConData& r) { r.valuatorCount = net(2); }, false},
        {"valuator 2", [](ConData& r) { r.valuators[1] = encodeValuator(-0.999f); }, false},
        {"valuator 3", [](ConData& r) { r.valuators[2] = 0; }, false},
        {"valuator beyond the count", [](ConData& r) { r.valuators[3] = encodeValuator(1.0f); },
         true},
        {"button byte 0", [](ConData& r) { r.buttons[0] = 0x04; }, false},
        {"bit beyond buttonCount", [](ConData& r) { r.buttons[1] |= 0x80; }, false},
        {"button byte 3", [](ConData& r) { r.buttons[3] = 0x01; }, false},
        {"byte beyond the other's buttonBytes counts as 0",
         [](ConData& r) {
             // The base keeps 4 button bytes while this copy has 2, so the copy's byte 3 is taken
             // as 0 whatever it holds. That equals the base's cleared byte, and the 0xFF goes
             // unnoticed.
             r.buttonBytes = 2;
             r.buttons[3] = 0xFF;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConData other = base;
        c.change(other);
        EXPECT_EQ(sameRecord(base, other), c.same);
    }
}

TEST(ConDataRecord, CountsOutsideTheArraysAreNotWalkedPast) {
    // Records are visible to the host; a count beyond 32 must not read beyond the record.
    ConData first;
    ConData second;
    // Both records claim the same impossible counts, so the counts themselves do not differ and
    // the comparison has to go on to the arrays.
    first.valuatorCount = second.valuatorCount = net(1000);
    first.buttonBytes = second.buttonBytes = 1000;
    EXPECT_TRUE(sameRecord(first, second));
    // Index 31 is the last valuator. Noticing a change there shows that an excessive count is cut
    // to 32, not treated as no valuators at all.
    second.valuators[31] = encodeValuator(1.0f);
    EXPECT_FALSE(sameRecord(first, second));
}

TEST(ChangeMask, SetChangeBitMarksRecordNInNetworkOrder) {
    struct Case {
        uint32_t n;
        bool ok;
        uint8_t bytes[4];
    };
    // In host order record n is bit n - 1: record 9 gives 0x00000100, stored as 00 00 01 00.
    // Numbers 0 and 33 have no bit in a 32-bit word, so they are refused and the word stays 0.
    const Case cases[] = {
        {1, true, {0, 0, 0, 0x01}},  // records 1 to 8 in the last byte
        {8, true, {0, 0, 0, 0x80}},  {9, true, {0, 0, 0x01, 0}}, {25, true, {0x01, 0, 0, 0}},
        {32, true, {0x80, 0, 0, 0}},  // record 32: highest bit of the first byte
        {0, false, {0, 0, 0, 0}},    {33, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        uint32_t word = 0;
        EXPECT_EQ(setChangeBit(word, c.n), c.ok);
        uint8_t bytes[4];
        // Copying the word's memory checks the bytes as they would be sent, so the same table
        // holds on machines of either byte order.
        std::memcpy(bytes, &word, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << "byte " << i;
    }
}

TEST(ChangeMask, BitsAccumulateAndFailuresLeaveTheWordAlone) {
    uint32_t word = 0;
    EXPECT_TRUE(setChangeBit(word, 2));
    EXPECT_TRUE(setChangeBit(word, 16));
    EXPECT_TRUE(setChangeBit(word, 31));
    const uint32_t marked = word;
    // Records 2, 16 and 31 contribute 0x00000002, 0x00008000 and 0x40000000. The sum shows that
    // later calls add to earlier marks and do not replace them.
    EXPECT_EQ(platform::networkToHost32(marked), 0x40008002u);
    EXPECT_FALSE(setChangeBit(word, 0));
    EXPECT_FALSE(setChangeBit(word, 33));
    EXPECT_FALSE(setChangeBit(word, 0xFFFFFFFFu));
    EXPECT_EQ(word, marked);
    clearChangeMask(word);
    EXPECT_EQ(word, 0u);
}

TEST(RecordClockStamp, OneReadingFeedsTheClockAndTheNetworkOrderTimeStamp) {
    RecordClock clock;
    // Left unwritten, the milliseconds would be at least 0x7F7F, or 32639, and fail the check for
    // less than 1000.
    std::memset(&clock, 0x7F, sizeof clock);  // every field must be written
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    // Bounds from the same clock: time() may run a tick behind it.
    const platform::ClockReading before = platform::readClock();
    // The readings before and after enclose the stamp, so its seconds must lie between theirs; an
    // exact value cannot be known.
    stampRecord(clock, seconds, microseconds);
    const platform::ClockReading after = platform::readClock();

    EXPECT_GE(clock.seconds, before.seconds);
    EXPECT_LE(clock.seconds, after.seconds);
    EXPECT_LT(clock.milliseconds, 1000);
    EXPECT_EQ(platform::networkToHost32(seconds), static_cast<uint32_t>(clock.seconds));
    // The stamp's microseconds come from the clock's milliseconds, for example 250 gives 250000.
    // Two separate readings could disagree here, which is why a single one must feed both.
    EXPECT_EQ(platform::networkToHost32(microseconds), clock.milliseconds * 1000u);
    EXPECT_EQ(clock.minutesWest, after.minutesWest);
    EXPECT_EQ(clock.daylightSaving, after.daylightSaving);
}
