// The forwarders in a process that has not loaded the simulator: the vendor library is not
// on the search path, so the first open fails cleanly.
#include <gtest/gtest.h>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"

namespace {

TEST(MissingVendorLibrary, OpenReturnsZeroAndNothingStaysLoaded) {
    platform::LibraryHandle probe = platform::loadLibrary(isd::vendorLibraryName());
    ASSERT_EQ(probe, nullptr) << isd::vendorLibraryName()
                              << " is on the library search path; this test needs it absent";

    int32_t handles[isd::kMaxUnits] = {};
    unsigned char block[isd::kDataBlockSize] = {};
    int32_t count = -1;
    EXPECT_EQ(ISD_OpenTracker(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ISD_OpenAllTrackers(nullptr, handles, 0, 0), 0);
    EXPECT_EQ(ISD_GetData(1, block), 0);
    EXPECT_EQ(ISD_NumOpenTrackers(&count), 0);
    EXPECT_EQ(ISD_CloseTracker(1), 0);
    EXPECT_FALSE(isd::vendorLibraryLoaded());
}

}  // namespace
