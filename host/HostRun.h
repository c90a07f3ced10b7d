// trackhost's run: reads the configuration, sets up the host's side, loads the plug-in
// (and the simulator), and drives one device through createDev, init, configure, start,
// the data cycles, stop and deleteDev, showing the records that change.
#pragma once

#include "host/HostOptions.h"

// trackhost's exit status.
enum ExitStatus : int {
    exitSuccess = 0,
    exitDeviceFailed = 1,   // a device operation failed; the message names it
    exitUsage = 2,          // the command line is wrong, or the output file cannot be written
    exitFileRefused = 3,    // the configuration file or the scenario is refused
    exitLoadFailed = 4,     // the plug-in or the simulator cannot be loaded
    exitInterrupted = 130,  // interrupted before the data cycles
};

int runHost(const HostOptions& options);
