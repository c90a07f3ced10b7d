// The host's side as the device uses it: storages sized and read through the frame's
// storage operations under the host's mutexes, the enable word and the change masks.
#include <gtest/gtest.h>

#include "frame/CDataStorage.h"
#include "frame/ChangeMask.h"
#include "frame/FixedPoint.h"
#include "trackhost/HostSide.h"

namespace {

PrinterSettings quiet() {
    PrinterSettings settings;
    settings.showDate = settings.showTime = settings.showThreadId = false;
    return settings;
}

TEST(HostSide, InitInfoPointsAtTheHostsObjects) {
    HostSide side("head", quiet());
    ASSERT_TRUE(side.ready());
    DeviceInitInfo* info = side.initInfo();
    EXPECT_EQ(info->trackerStorage, side.trackers.storage());
    EXPECT_EQ(info->controllerStorage, side.controllers.storage());
    ASSERT_NE(info->dataEnabled, nullptr);
    EXPECT_EQ(*info->dataEnabled, 1);
    side.setEnabled(false);
    EXPECT_EQ(*info->dataEnabled, 0);
    EXPECT_STREQ(side.devicePrinter()->name, "head");
    EXPECT_EQ(side.devicePrinter()->showDate, 0);
}

TEST(HostSide, DeviceRecordsFollowTheHostsOwn) {
    // What init does on each storage: lock, read the count as its base, announce base plus
    // its own records, unlock. The host then reads the device's records by number.
    HostSide side("dev", quiet());
    ASSERT_TRUE(side.trackers.reserve(2));
    CDataStorage* storage = side.initInfo()->trackerStorage;
    ASSERT_TRUE(storage->lock());
    const uint32_t base = storage->getTraDataNumber();
    EXPECT_TRUE(storage->setTraDataNumber(base + 3));
    EXPECT_EQ(storage->getConDataNumber(), 0u);  // a tracker storage holds no controllers
    ASSERT_TRUE(storage->unlock());
    EXPECT_EQ(base, 2u);
    EXPECT_EQ(side.trackers.count(), 5u);

    TraData* slot = storage->getTraData(4);
    ASSERT_NE(slot, nullptr);
    slot->x = encodePose(2.5f);
    TraData read;
    ASSERT_TRUE(side.trackers.read(4, read));
    EXPECT_FLOAT_EQ(read.getX(), 2.5f);
    EXPECT_FALSE(side.trackers.read(6, read));
    EXPECT_FALSE(side.trackers.read(0, read));
    ConData controller;
    EXPECT_FALSE(side.trackers.read(1, controller));  // wrong kind
    ASSERT_TRUE(side.trackers.read(1, read));
    EXPECT_EQ(fromNetworkWord(read.id), 1);  // the host's own records carry their numbers
}

TEST(HostSide, ControllerStorageRefusesTrackerCounts) {
    HostSide side("dev", quiet());
    CDataStorage* storage = side.initInfo()->controllerStorage;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(storage->setTraDataNumber(1));
    EXPECT_TRUE(storage->setConDataNumber(32));
    EXPECT_FALSE(storage->setConDataNumber(33));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "trackhost: ERROR: Delete controller data list first.\n"
              "trackhost: ERROR: CDataStorage: The new number is too big.\n");
    EXPECT_EQ(side.controllers.count(), 32u);
    EXPECT_FALSE(side.controllers.reserve(33));
}

TEST(HostSide, MarkedRecordsAreReadFromTheMaskAsTheDeviceSetsIt) {
    uint32_t mask = 0xFFFFFFFFu;
    clearChangeMask(mask);
    for (uint32_t n : {1u, 9u, 32u}) ASSERT_TRUE(setChangeBit(mask, n));
    for (uint32_t n = 0; n <= 33; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(isRecordMarked(mask, n), n == 1 || n == 9 || n == 32);
    }
}

}  // namespace
