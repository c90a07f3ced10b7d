// The fixture of the performance guards: a device of the rig (CycleRig.h) brought up with
// the waits skipped, as the tests' calibration library and the simulator allow.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/performance/CycleRig.h"

namespace perf {

class CycleGuardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The rig's option lines (CycleRig.h) with the measured calibration library.
    static std::vector<std::string> guardOptions();
    // Brings the rig's device up on the unit of motion with guardOptions(); a failure fails
    // the test.
    void startDevice(Motion motion);
    // Real waits (true) or skipped ones (false, the default) for the whole process.
    void useRealWaits(bool real);

    std::unique_ptr<CycleRig> rig;
};

}  // namespace perf
