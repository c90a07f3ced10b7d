// Where the POSIX and the Win32 platform layers could part ways: loading a module built
// beside the tests by path, by bare name and from the executable's folder; a mutex shared
// by threads, held by another thread, or abandoned. The same tests run natively and under
// Wine.
#include "platform/Export.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

int32_t callModuleAnswer(void* address) {
    using AnswerFunction = int32_t(TRACK_CDECL*)();
    AnswerFunction function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function();
}

// --- Libraries -------------------------------------------------------------------------

TEST(PlatformLibrary, LoadsAModuleByPathAndFindsOnlyWhatItExports) {
    platform::LibraryHandle library = platform::loadLibrary(PARITY_MODULE_PATH);
    ASSERT_NE(library, nullptr) << PARITY_MODULE_PATH;
    void* answer = platform::findSymbol(library, "parityModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(callModuleAnswer(answer), 4711);
    EXPECT_EQ(platform::findSymbol(library, "parityModuleQuestion"), nullptr);
    EXPECT_EQ(platform::findSymbol(nullptr, "parityModuleAnswer"), nullptr);
    platform::freeLibrary(library);
}

TEST(PlatformLibrary, ABareNameFindsTheModuleAlreadyLoadedByPath) {
    platform::LibraryHandle byPath = platform::loadLibrary(PARITY_MODULE_PATH);
    ASSERT_NE(byPath, nullptr);
    platform::LibraryHandle byName = platform::loadLibrary(PARITY_MODULE_NAME);
    EXPECT_EQ(byName, byPath);
    if (byName != nullptr) platform::freeLibrary(byName);
    platform::freeLibrary(byPath);
}

// --- Paths ---------------------------------------------------------------------------------

TEST(PlatformPaths, TheExecutablesFolderLeadsToAModuleBuiltBesideIt) {
    const std::string executable = platform::executablePath();
    const size_t cut = executable.rfind(platform::pathSeparator());
    ASSERT_NE(cut, std::string::npos) << executable;
    EXPECT_EQ(
        executable.compare(cut + 1, std::strlen("platform_parity_tests"), "platform_parity_tests"),
        0)
        << executable;

    const std::string besideIt = executable.substr(0, cut + 1) + PARITY_MODULE_NAME;
    platform::LibraryHandle library = platform::loadLibrary(besideIt.c_str());
    ASSERT_NE(library, nullptr) << besideIt;
    void* answer = platform::findSymbol(library, "parityModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(callModuleAnswer(answer), 4711);
    platform::freeLibrary(library);
}

// --- Host mutex ----------------------------------------------------------------------------

class HeldMutex : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(mutex, nullptr); }
    void TearDown() override { platform::destroyMutex(mutex); }

    void* mutex = platform::createMutex();
};

TEST_F(HeldMutex, KeepsTwoThreadsApart) {
    int counter = 0;  // a plain int: only the mutex keeps the increments from overlapping
    std::atomic<int> failedLocks{0};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            if (!platform::lockMutex(mutex)) ++failedLocks;
            ++counter;
            platform::unlockMutex(mutex);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(failedLocks.load(), 0);
    EXPECT_EQ(counter, 4000);
}

TEST_F(HeldMutex, OnlyTheHolderCanReleaseIt) {
    std::atomic<bool> held{false};
    std::atomic<bool> tried{false};
    bool holderReleased = false;
    std::thread holder([&] {
        ASSERT_TRUE(platform::lockMutex(mutex));
        held = true;
        while (!tried) platform::sleepMilliseconds(1);
        holderReleased = platform::unlockMutex(mutex);
    });
    while (!held) platform::sleepMilliseconds(1);
    const bool released = platform::unlockMutex(mutex);
    const std::string reason = platform::lastErrorText();
    tried = true;
    holder.join();

    EXPECT_FALSE(released);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(holderReleased);
}

TEST_F(HeldMutex, AnAbandonedMutexIsReportedAndThenHeldByTheCaller) {
    std::thread([this] { ASSERT_TRUE(platform::lockMutex(mutex)); }).join();

    // A failed release leaves an error behind first: the abandoned wait must name its own.
    ASSERT_FALSE(platform::unlockMutex(mutex));
    const std::string staleReason = platform::lastErrorText();
    EXPECT_FALSE(platform::lockMutex(mutex));
    const std::string reason = platform::lastErrorText();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, staleReason);

    // The caller holds it now: another thread waits until the caller releases it.
    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        EXPECT_TRUE(platform::lockMutex(mutex));
        otherGotIt = true;
        EXPECT_TRUE(platform::unlockMutex(mutex));
    });
    platform::sleepMilliseconds(100);
    EXPECT_FALSE(otherGotIt.load());
    EXPECT_TRUE(platform::unlockMutex(mutex));
    other.join();
    EXPECT_TRUE(otherGotIt.load());

    EXPECT_TRUE(platform::lockMutex(mutex));
    EXPECT_TRUE(platform::unlockMutex(mutex));
}

}  // namespace
