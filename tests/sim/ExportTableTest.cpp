// A module that carries the forwarders exports all twenty ISD_ names undecorated. The build
// runs this against a probe module made of the forwarders alone and, once it exists,
// against the plug-in itself (TRACK_EXPORT_MODULE_PATH names the module).
#include <gtest/gtest.h>

#include <set>

#include "driver/unitclient/IsdApi.h"
#include "platform/Platform.h"

#if !defined(TRACK_EXPORT_MODULE_PATH) || !defined(TRACK_EXPORT_SUITE)
#error \
    "TRACK_EXPORT_MODULE_PATH (the module to check) and TRACK_EXPORT_SUITE (the test suite's name) are set by the build"
#endif

namespace {

TEST(TRACK_EXPORT_SUITE, AllTwentyVendorNamesAreExportedUndecorated) {
    platform::LibraryHandle module = platform::loadLibrary(TRACK_EXPORT_MODULE_PATH);
    ASSERT_NE(module, nullptr) << TRACK_EXPORT_MODULE_PATH << ": " << platform::lastErrorText();
    std::set<void*> addresses;
    for (const char* name : isd::kEntryPointNames) {
        void* address = platform::findSymbol(module, name);
        EXPECT_NE(address, nullptr) << name << " is not exported under its plain name";
        addresses.insert(address);
    }
    EXPECT_EQ(addresses.size(), static_cast<std::size_t>(isd::kEntryPointCount))
        << "two names share one address";
    // No decorated twin, as a stdcall or C++ export would leave.
    EXPECT_EQ(platform::findSymbol(module, "_ISD_OpenTracker@16"), nullptr);
    EXPECT_EQ(platform::findSymbol(module, "_ISD_OpenTracker"), nullptr);
    platform::freeLibrary(module);
}

}  // namespace
