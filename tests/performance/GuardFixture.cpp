#include "tests/performance/GuardFixture.h"

#include "platform/Platform.h"

#ifndef TRACK_PERF_CALIB_LIBRARY
#error "TRACK_PERF_CALIB_LIBRARY (the measured calibration library) is set by the build"
#endif

namespace perf {

namespace {
void skipWait(uint32_t) {}
}  // namespace

void CycleGuardTest::SetUp() {
    // init alone waits 4 s; the guards measure the cycle, not the waits.
    platform::setSleepHook(skipWait);
    rig.reset(new CycleRig());
}

void CycleGuardTest::TearDown() {
    // stop waits 2 s after its alignment reset; skipped like the others.
    useRealWaits(false);
    rig.reset();
    platform::setSleepHook(nullptr);
}

void CycleGuardTest::useRealWaits(bool real) { platform::setSleepHook(real ? nullptr : skipWait); }

std::vector<std::string> CycleGuardTest::guardOptions() {
    return deviceOptions(TRACK_PERF_CALIB_LIBRARY);
}

void CycleGuardTest::startDevice(Motion motion) {
    ASSERT_TRUE(rig->start(motion, guardOptions())) << rig->failure();
}

}  // namespace perf
