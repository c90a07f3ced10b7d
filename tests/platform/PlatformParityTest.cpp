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
#include <ostream>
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

// Waits until done() is true, for at most the given time; false when it never was. A
// helper thread's failure thus ends the test at once instead of a wait for ever.
template <typename Done>
bool waitFor(Done done, uint32_t milliseconds = 10000) {
    for (uint32_t waited = 0; !done(); ++waited) {
        if (waited >= milliseconds) return false;
        platform::sleepMilliseconds(1);
    }
    return true;
}

// What a helper thread did, set once it has done it, so that the main thread asserts.
enum class Step { Pending, Succeeded, Failed };

void PrintTo(Step step, std::ostream* out) {
    *out << (step == Step::Pending ? "pending" : step == Step::Succeeded ? "succeeded" : "failed");
}

TEST_F(HeldMutex, KeepsTwoThreadsApart) {
    // Exclusion itself: while this thread holds the mutex, another thread's lock waits.
    ASSERT_TRUE(platform::lockMutex(mutex));
    std::atomic<bool> started{false};
    std::atomic<Step> otherLock{Step::Pending};
    std::thread other([&] {
        started = true;
        otherLock = platform::lockMutex(mutex) ? Step::Succeeded : Step::Failed;
        if (otherLock == Step::Succeeded) platform::unlockMutex(mutex);
    });
    const bool otherStarted = waitFor([&] { return started.load(); });
    platform::sleepMilliseconds(100);
    const Step whileHeld = otherLock.load();
    EXPECT_TRUE(platform::unlockMutex(mutex));
    const bool otherFinished = waitFor([&] { return otherLock.load() != Step::Pending; });
    if (!otherFinished) platform::unlockMutex(mutex);  // a lock of this thread's left over
    other.join();
    EXPECT_TRUE(otherStarted);
    EXPECT_EQ(whileHeld, Step::Pending) << "the other thread got past the lock while it was held";
    EXPECT_TRUE(otherFinished) << "the other thread never got the mutex after the unlock";
    EXPECT_EQ(otherLock.load(), Step::Succeeded);

    // And under contention: increments that only the mutex keeps from overlapping.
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
    std::atomic<Step> holderLock{Step::Pending};
    std::atomic<bool> tried{false};
    bool holderReleased = false;
    std::thread holder([&] {
        holderLock = platform::lockMutex(mutex) ? Step::Succeeded : Step::Failed;
        if (holderLock != Step::Succeeded) return;
        while (!tried) platform::sleepMilliseconds(1);
        holderReleased = platform::unlockMutex(mutex);
    });
    waitFor([&] { return holderLock.load() != Step::Pending; });
    const bool released = platform::unlockMutex(mutex);
    const std::string reason = platform::lastErrorText();
    tried = true;
    holder.join();

    ASSERT_EQ(holderLock.load(), Step::Succeeded) << "the holder could not lock the mutex";
    EXPECT_FALSE(released);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(holderReleased);
}

TEST_F(HeldMutex, AnAbandonedMutexIsReportedAndThenHeldByTheCaller) {
    bool ownerLocked = false;
    std::thread([&] { ownerLocked = platform::lockMutex(mutex); }).join();  // ends holding it
    ASSERT_TRUE(ownerLocked);

    // A failed release leaves an error behind first: the abandoned wait must name its own.
    ASSERT_FALSE(platform::unlockMutex(mutex));
    const std::string staleReason = platform::lastErrorText();
    EXPECT_FALSE(platform::lockMutex(mutex));
    const std::string reason = platform::lastErrorText();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, staleReason);

    // The caller holds it now: another thread waits until the caller releases it.
    std::atomic<bool> otherGotIt{false};
    bool otherLocked = false;
    bool otherUnlocked = false;
    std::thread other([&] {
        otherLocked = platform::lockMutex(mutex);
        otherGotIt = true;
        otherUnlocked = platform::unlockMutex(mutex);
    });
    platform::sleepMilliseconds(100);
    EXPECT_FALSE(otherGotIt.load());
    EXPECT_TRUE(platform::unlockMutex(mutex));
    other.join();
    EXPECT_TRUE(otherGotIt.load());
    EXPECT_TRUE(otherLocked);
    EXPECT_TRUE(otherUnlocked);

    EXPECT_TRUE(platform::lockMutex(mutex));
    EXPECT_TRUE(platform::unlockMutex(mutex));
}

}  // namespace
