// The controller record of one station, from hand-made samples: layout, buttons through
// their order, analog values clamped, normalised, scaled and placed by their order.
#include <gtest/gtest.h>

#include <string>

#include "TestPrinter.h"
#include "controller/ControllerRecord.h"
#include "frame/FixedPoint.h"

namespace {

int32_t word(uint32_t networkWord) { return fromNetworkWord(networkWord); }

TEST(NormaliseAnalog, ClampedThenCentredOn127) {
    const struct {
        int16_t value;
        float expected;
    } cases[] = {{0, -1.0f},  {127, 0.0f}, {128, 0.0078125f},     {255, 1.0f},
                 {300, 1.0f}, {-5, -1.0f}, {64, -63.0f / 127.0f}, {191, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(normaliseAnalog(c.value), c.expected);
    }
}

class FillControllerRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.allocateControllers(8, true));
        ASSERT_TRUE(settings.setController(1, 1, 2, 8));
    }
    ControllerEntry& row() { return const_cast<ControllerEntry&>(*settings.controller(1)); }
    void fill(const StationSample& sample, uint32_t recordNumber = 5) {
        fillControllerRecord(sample, settings, 1, row(), recordNumber, record);
    }

    CMessageH printer = quietPrinter();
    CConCommonH settings{&printer};
    ConData record;
};

TEST_F(FillControllerRecord, LayoutOfTheRow) {
    fill(StationSample{});
    EXPECT_EQ(word(record.id), 5);
    EXPECT_EQ(word(record.valuatorCount), 2);
    EXPECT_EQ(word(record.buttonCount), 8);
    EXPECT_EQ(word(record.valuatorOffset), 36);
    EXPECT_EQ(word(record.buttonOffset), 44);
}

TEST_F(FillControllerRecord, ButtonsFollowTheirOrderAndReleasedOnesClear) {
    StationSample sample;
    sample.pressed[0] = true;
    sample.pressed[7] = true;
    fill(sample);
    EXPECT_EQ(record.buttons[0], 0x81);
    // Real button 1 is delivered as button 3, real buttons 3 and 8 are dropped.
    row().buttonOrder[0] = 3;
    row().buttonOrder[2] = 0;
    row().buttonOrder[7] = 0;
    fill(sample);
    EXPECT_EQ(record.buttons[0], 0x85)
        << "bits 1 and 8 are no longer written, so they keep their values";
    sample.pressed[0] = false;
    fill(sample);
    EXPECT_EQ(record.buttons[0], 0x81);
}

TEST_F(FillControllerRecord, ValuatorsAreScaledAndPlacedByTheirOrder) {
    StationSample sample;
    sample.analog[0] = 300;  // clamped to 255: 1
    sample.analog[1] = 0;    // -1
    row().valuatorScale[0][kScaleC] = 2.0f;
    fill(sample);
    EXPECT_EQ(word(record.valuators[0]), 2000);
    EXPECT_EQ(word(record.valuators[1]), -1000);
    // Swapped, and the second dropped: output 1 takes real valuator 2, output 2 keeps -1000.
    row().valuatorOrder[0] = 0;
    row().valuatorOrder[1] = 1;
    sample.analog[1] = 255;
    fill(sample);
    EXPECT_EQ(word(record.valuators[0]), 1000);
    EXPECT_EQ(word(record.valuators[1]), -1000);
}

// A row with more valuators than the unit delivers reads only the unit's two.
TEST_F(FillControllerRecord, OnlyTheUnitsTwoAnalogValuesAreRead) {
    row().valuatorCount = 4;
    for (uint32_t k = 0; k < 4; ++k) row().valuatorOrder[k] = k + 1;
    record.valuators[2] = 0x12345678u;
    StationSample sample;
    sample.analog[0] = 255;
    sample.analog[1] = 255;
    fill(sample);
    EXPECT_EQ(word(record.valuatorCount), 4);
    EXPECT_EQ(word(record.valuators[1]), 1000);
    EXPECT_EQ(record.valuators[2], 0x12345678u);
}

}  // namespace
