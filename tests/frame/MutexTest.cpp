// Lock and unlock of the host's mutex object, including a mutex whose owner thread ended.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "platform/Platform.h"
#include "tests/frame/FrameTestSupport.h"

using frametest::captureOutput;

namespace {

// Each test gets a fresh platform mutex. The CMutexH under test is only given the handle and a
// pointer to the fixture's printer; the fixture itself creates and destroys the handle.
class HostMutex : public testing::Test {
protected:
    void SetUp() override {
        mutex.handle = platform::createMutex();
        ASSERT_NE(mutex.handle, nullptr);
        mutex.printer = &printer;
    }
    void TearDown() override { platform::destroyMutex(mutex.handle); }

    // Whether another thread can take the mutex now; it gives it back at once.
    bool lockableFromAnotherThread() {
        // Call this only while the test's thread does not hold the mutex: lock() waits, so the
        // join below would never return.
        bool locked = false;
        std::thread other([&] {
            locked = mutex.lock();
            if (locked) mutex.unlock();
        });
        other.join();
        return locked;
    }

    // A failure report is the ERROR text, continued with the system's text and a line end.
    static void expectReport(const std::string& out, const std::string& text) {
        const std::string prefix = "Mutex: ERROR: " + text;
        // Requires at least one character of system text between the prefix and the line end. The
        // text itself differs between platforms, so it is not compared.
        ASSERT_GT(out.size(), prefix.size() + 1) << out;
        EXPECT_EQ(out.substr(0, prefix.size()), prefix);
        EXPECT_EQ(out.back(), '\n');
    }

    CMessageH printer = frametest::quietPrinter("Mutex");
    CMutexH mutex{};
};

TEST_F(HostMutex, LockAndUnlockSucceedSilently) {
    const std::string out = captureOutput([&] {
        EXPECT_TRUE(mutex.lock());
        EXPECT_TRUE(mutex.unlock());
    });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(lockableFromAnotherThread());
}

TEST_F(HostMutex, LockHoldsOffOtherThreadsUntilUnlock) {
    ASSERT_TRUE(mutex.lock());
    bool otherLocked = false;
    std::thread other([&] {
        otherLocked = mutex.lock();  // waits for the unlock below
        if (otherLocked) mutex.unlock();
    });
    // The pause gives the other thread time to reach lock(). Reading the flag afterwards needs no
    // guard, because it is written only after the mutex is taken, which has to follow the unlock.
    platform::sleepMilliseconds(20);
    EXPECT_FALSE(otherLocked);
    EXPECT_TRUE(mutex.unlock());
    other.join();
    EXPECT_TRUE(otherLocked);
}

TEST_F(HostMutex, AbandonedMutexIsReportedYetHeldSoUnlockReleasesIt) {
    std::thread owner([&] { ASSERT_TRUE(mutex.lock()); });  // ends holding the mutex
    owner.join();

    bool locked = true;
    // A false result does not mean that the mutex is free: here the caller owns it and must still
    // unlock it, as the next step shows.
    const std::string out = captureOutput([&] { locked = mutex.lock(); });
    EXPECT_FALSE(locked);
    expectReport(out, "CMutexH: Locking mutex: ");

    bool unlocked = false;
    EXPECT_EQ(captureOutput([&] { unlocked = mutex.unlock(); }), "");
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(lockableFromAnotherThread());
}

TEST_F(HostMutex, UnlockOfAMutexNotHeldIsReported) {
    bool unlocked = true;
    const std::string out = captureOutput([&] { unlocked = mutex.unlock(); });
    EXPECT_FALSE(unlocked);
    expectReport(out, "CMutexH: Unlocking mutex: ");
    // The refused unlock must leave the mutex usable.
    EXPECT_TRUE(lockableFromAnotherThread());
}

// Without the fixture the handle stays null. Both calls then fail silently, unlike the reported
// failures above.
TEST(HostMutexWithoutHandle, LockAndUnlockFailWithoutTouchingAnything) {
    CMessageH printer = frametest::quietPrinter("Mutex");
    CMutexH mutex{};
    mutex.printer = &printer;
    const std::string out = captureOutput([&] {
        EXPECT_FALSE(mutex.lock());
        EXPECT_FALSE(mutex.unlock());
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(mutex.handle, nullptr);
}

}  // namespace
