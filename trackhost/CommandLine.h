// trackhost's command line: the options, their checks and the help text.
#pragma once

#include <string>
#include <vector>

#include "trackhost/HostOptions.h"

struct CommandLine {
    HostOptions options;
    bool help = false;  // --help was asked for
    std::string error;  // why the command line was refused; empty when it was accepted
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help, generated from the options' declaration.
std::string helpText();

// Each option as the README's option table names it, in the help's order: "--cycles N",
// "--view [ADDRESS:]PORT", "-h" and "--help" apart.
std::vector<std::string> optionForms();
