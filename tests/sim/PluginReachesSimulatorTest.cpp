// The plug-in module's own forwarders reach the simulator that the test loaded by path:
// the plug-in loads the vendor library by bare name and the system hands it the module
// already loaded (TRACK_PLUGIN_PATH names the plug-in).
#include <gtest/gtest.h>

#include <cstring>

#include "driver/unitclient/IsdApi.h"
#include "tests/support/SimulatorHandle.h"

#ifndef TRACK_PLUGIN_PATH
#error "TRACK_PLUGIN_PATH (the plug-in module) is set by the build"
#endif

namespace {

template <typename Fn>
Fn lookUp(platform::LibraryHandle module, const char* name) {
    void* address = platform::findSymbol(module, name);
    Fn function = nullptr;
    if (address != nullptr) std::memcpy(&function, &address, sizeof function);
    return function;
}

TEST(PluginForwarders, ReachTheSimulatorLoadedByPathThroughTheBareName) {
    const simtest::SimulatorHandle sim = simtest::loadSimulator();
    ASSERT_TRUE(sim.isLoaded()) << sim.error();
    sim.reset();

    platform::LibraryHandle plugin = platform::loadLibrary(TRACK_PLUGIN_PATH);
    ASSERT_NE(plugin, nullptr) << TRACK_PLUGIN_PATH << ": " << platform::lastErrorText();
    auto open = lookUp<isd::OpenTrackerFn>(plugin, "ISD_OpenTracker");
    auto close = lookUp<isd::CloseTrackerFn>(plugin, "ISD_CloseTracker");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);
    // Not the simulator's own function: the call goes through the plug-in's forwarder.
    ASSERT_NE(reinterpret_cast<void*>(sim.vendor().openTracker),
              platform::findSymbol(plugin, "ISD_OpenTracker"));

    const int32_t handle = open(nullptr, 3, 0, 1);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(sim.control().openCount(), 1);
    EXPECT_EQ(close(handle), 1);
    EXPECT_EQ(sim.control().openCount(), 0);
    EXPECT_EQ(sim.journal(),
              (std::vector<std::string>{
                  "ISD_OpenTracker window=0 port=3 infoscreen=0 verbose=1 -> 1",
                  "ISD_CloseTracker handle=1 -> 1", "ISD_NumOpenTrackers -> 1 count=0"}));
    platform::freeLibrary(plugin);
}

}  // namespace
