// The host mutex calls: plain use, a mutex whose owner thread ended, and misuse.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Platform.h"

namespace {

class PlatformMutex : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(handle, nullptr); }
    void TearDown() override { platform::destroyMutex(handle); }

    // Tries the lock on a second thread, because a mutex that lets its owner lock again would hide
    // a hold left on the calling thread. The join comes before locked is read, so the two threads
    // do not race on it.
    bool lockableFromAnotherThread() {
        bool locked = false;
        std::thread other([&] {
            locked = platform::lockMutex(handle);
            if (locked) platform::unlockMutex(handle);
        });
        other.join();
        return locked;
    }

    // GoogleTest builds a new fixture for each test, so no test inherits a mutex in a state
    // another one left.
    void* handle = platform::createMutex();
};

TEST_F(PlatformMutex, LockAndUnlock) {
    EXPECT_TRUE(platform::lockMutex(handle));
    EXPECT_TRUE(platform::unlockMutex(handle));
    EXPECT_TRUE(lockableFromAnotherThread());
}

TEST_F(PlatformMutex, DeadOwnerGivesFalseButTheCallerHoldsTheMutex) {
    // The thread ends while holding the mutex, and the join makes sure it has ended before the
    // next lock call.
    std::thread owner([&] { ASSERT_TRUE(platform::lockMutex(handle)); });
    owner.join();

    EXPECT_FALSE(platform::lockMutex(handle));
    EXPECT_FALSE(platform::lastErrorText().empty());
    EXPECT_TRUE(platform::unlockMutex(handle));  // held, so it can be released
    // Recovered: the next wait is an ordinary one.
    EXPECT_TRUE(platform::lockMutex(handle));
    EXPECT_TRUE(platform::unlockMutex(handle));
    EXPECT_TRUE(lockableFromAnotherThread());
}

TEST_F(PlatformMutex, UnlockWithoutHoldingFailsWithAnErrorText) {
    EXPECT_FALSE(platform::unlockMutex(handle));
    EXPECT_FALSE(platform::lastErrorText().empty());
    // The refused unlock must leave the mutex free and usable.
    EXPECT_TRUE(lockableFromAnotherThread());
}

TEST(PlatformMutexHandle, NullHandleFails) {
    EXPECT_FALSE(platform::lockMutex(nullptr));
    EXPECT_FALSE(platform::unlockMutex(nullptr));
}

}  // namespace
