// trackhost: the bench host for device plug-ins. See host/README.md.
#include <iostream>

#include "host/CommandLine.h"
#include "host/HostRun.h"

// Help takes precedence over an error in the command line, which ends with status 2 before
// anything is loaded; otherwise runHost's status becomes the process's.
int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.help) {
        std::cout << helpText();
        return exitSuccess;
    }
    if (!commandLine.error.empty()) {
        std::cout << "trackhost: " << commandLine.error << std::endl;
        return exitUsage;
    }
    return runHost(commandLine.options);
}
