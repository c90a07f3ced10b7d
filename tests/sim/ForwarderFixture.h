// Fixture for tests of the ISD_ forwarders against the simulator: the simulator loaded by
// path and reset, the forwarders' loader calls counted (and optionally failed), and the
// forwarders left without a library after each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "driver/unitclient/EntryPointLookup.h"
#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/VendorLibrary.h"
#include "tests/support/SimulatorHandle.h"

namespace simtest {

// What the counting loader calls saw, and what they are told to fail.
struct LoaderLog {
    int loads = 0;
    int releases = 0;
    std::string lastLoadedName;
    std::map<std::string, int> lookUps;  // entry point name -> number of look-ups
    bool failLoad = false;               // the library "is not there"
    std::set<std::string> missing;       // entry points the library "does not export"
    // The names the library "exports" its entry points under: plain ones, or with one of
    // the stdcall decorations (the calls still reach the simulator's plain exports).
    isd::NameForm exportForm = isd::NameForm::plain;
};

class ForwarderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Routes the forwarders' loader calls through the counting calls of log().
    static void countLoaderCalls();
    static LoaderLog& log();
    static const SimulatorHandle& sim();
};

}  // namespace simtest
