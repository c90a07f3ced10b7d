// Dynamic libraries: what the calls do without a library. Loading a real one is covered by
// the loader's tests in tests/frame.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

TEST(Library, MissingLibraryGivesNullAndNullHandlesAreHarmless) {
    EXPECT_EQ(platform::loadLibrary("no-such-library-for-platform-tests"), nullptr);
    const std::string path = platform::executablePath() + ".missing";  // a path, not a name
    EXPECT_EQ(platform::loadLibrary(path.c_str()), nullptr);
    EXPECT_EQ(platform::findSymbol(nullptr, "calib_init"), nullptr);
    platform::freeLibrary(nullptr);
}
