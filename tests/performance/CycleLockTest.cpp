// A cycle in which nothing changed takes no storage lock; a cycle that stores records
// takes each storage's lock. The test thread holds both storages' system mutexes while a
// cycle runs on a thread of its own: a cycle that finishes meanwhile never asked for them,
// and one that must store waits until they are released.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "platform/Platform.h"
#include "tests/performance/GuardFixture.h"

namespace perf {
namespace {

using std::chrono::milliseconds;

// Far longer than an unlocked cycle takes even under the sanitizers or Wine.
constexpr milliseconds kFinishWithin{10000};
// Long enough for a cycle that is not stopped by a lock to run to its end many times over.
constexpr milliseconds kStaysBlocked{300};

// One recvData on a thread of its own.
class CycleOnThread {
public:
    explicit CycleOnThread(CycleRig& rig)
        : thread([this, &rig] {
              result.store(rig.cycle());
              done.store(true);
          }) {}
    ~CycleOnThread() { thread.join(); }
    CycleOnThread(const CycleOnThread&) = delete;
    CycleOnThread& operator=(const CycleOnThread&) = delete;

    // True when the cycle ended within the time.
    bool finishesWithin(milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done.load()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }
    int32_t cycleResult() const { return result.load(); }

private:
    std::atomic<bool> done{false};
    std::atomic<int32_t> result{0};
    std::thread thread;
};

class CycleLockTest : public CycleGuardTest {
protected:
    void holdStorages() {
        ASSERT_TRUE(platform::lockMutex(rig->host().trackers.mutexHandle()));
        ASSERT_TRUE(platform::lockMutex(rig->host().controllers.mutexHandle()));
    }
    void releaseTrackers() {
        EXPECT_TRUE(platform::unlockMutex(rig->host().trackers.mutexHandle()));
    }
    void releaseControllers() {
        EXPECT_TRUE(platform::unlockMutex(rig->host().controllers.mutexHandle()));
    }
};

TEST_F(CycleLockTest, UnchangedCycleRunsWhileTheHostHoldsBothStorages) {
    startDevice(Motion::still);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rig->cycle(), 1);  // stores every record once
    ASSERT_EQ(rig->host().changedTrackers(), 8u);

    holdStorages();
    if (HasFatalFailure()) return;
    bool finished = false;
    {
        CycleOnThread cycle(*rig);
        finished = cycle.finishesWithin(kFinishWithin);
        // Released in any case, so that a cycle that did ask for a lock can end.
        releaseTrackers();
        releaseControllers();
    }
    EXPECT_TRUE(finished) << "the unchanged cycle waited for a storage lock";
    EXPECT_EQ(rig->host().changedTrackers(), 0u);
    EXPECT_EQ(rig->host().changedControllers(), 0u);
}

TEST_F(CycleLockTest, ChangedCycleStoresOnlyOnceTheHostReleasesTheStorages) {
    startDevice(Motion::moving);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rig->cycle(), 1);

    const TraData trackerBefore = rig->host().trackers.traRecord(8);
    const ConData controllerBefore = rig->host().controllers.conRecord(8);

    holdStorages();
    if (HasFatalFailure()) return;
    CycleOnThread cycle(*rig);
    EXPECT_FALSE(cycle.finishesWithin(kStaysBlocked)) << "records were stored without the lock";
    // With the tracker storage free, the cycle stores station 1's tracker record and then
    // waits for the controller storage.
    releaseTrackers();
    EXPECT_FALSE(cycle.finishesWithin(kStaysBlocked))
        << "a controller record was stored without the lock";
    releaseControllers();
    ASSERT_TRUE(cycle.finishesWithin(kFinishWithin));

    EXPECT_EQ(cycle.cycleResult(), 1);
    EXPECT_EQ(rig->host().changedTrackers(), 8u);
    EXPECT_EQ(rig->host().changedControllers(), 8u);
    // The last station's records were stored anew after the release.
    EXPECT_FALSE(sameRecord(trackerBefore, rig->host().trackers.traRecord(8)));
    EXPECT_FALSE(sameRecord(controllerBefore, rig->host().controllers.conRecord(8)));
}

}  // namespace
}  // namespace perf
