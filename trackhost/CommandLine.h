// trackhost's command line: the options, their checks and the help text.
#pragma once

#include <string>

#include "trackhost/HostOptions.h"

struct CommandLine {
    HostOptions options;
    bool help = false;  // --help was asked for
    std::string error;  // why the command line was refused; empty when it was accepted
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string helpText();
