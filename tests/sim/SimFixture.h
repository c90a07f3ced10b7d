// Fixture for tests of the simulator itself: the module loaded by path once per process
// and reset before every test; its ISD_ functions are called directly, not through the
// forwarders.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SimulatorHandle.h"

namespace simtest {

class SimTest : public ::testing::Test {
public:
    static const SimulatorHandle& sim() {
        static const SimulatorHandle handle = loadSimulator();
        return handle;
    }
    static const VendorEntryPoints& isd() { return sim().vendor(); }

protected:
    void SetUp() override {
        ASSERT_TRUE(sim().isLoaded()) << sim().error();
        sim().reset();
    }
    void TearDown() override {
        if (sim().isLoaded()) sim().reset();
    }

    // Loads the scenario and opens a unit on port 0; 0 on failure.
    static int32_t openWith(const std::string& scenario) {
        std::string error;
        EXPECT_TRUE(sim().loadScenario(scenario, &error)) << error;
        return isd().openTracker(nullptr, 0, 0, 0);
    }
};

}  // namespace simtest
