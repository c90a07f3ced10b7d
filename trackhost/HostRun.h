// trackhost's run: reads the configuration, sets up the host's side, loads the plug-in
// (and the simulator), and drives one device through createDev, init, configure, start,
// the data cycles, stop and deleteDev, showing the records that change.
#pragma once

#include "trackhost/HostOptions.h"

// trackhost's exit status.
enum ExitStatus : int {
    exitSuccess = 0,
    exitDeviceFailed = 1,   // a device operation failed, or its records did not fit or come
    exitUsage = 2,          // the command line is wrong, or the records cannot be written
    exitFileRefused = 3,    // the configuration file or the scenario is refused
    exitLoadFailed = 4,     // the plug-in or the simulator cannot be loaded
    exitInterrupted = 130,  // interrupted before the data cycles
};

// Data cycles of a --check against the simulator.
constexpr uint64_t kCheckCycles = 5;

int runHost(const HostOptions& options);

// What an interrupt (Ctrl+C, SIGTERM, SIGHUP, the console's close) does: the run ends
// after the device's current step. Tests call it from inside a step.
void interruptHost();
