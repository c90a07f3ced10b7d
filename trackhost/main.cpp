// trackhost: the bench host for device plug-ins. See trackhost/README.md.
#include <iostream>

#include "trackhost/CommandLine.h"
#include "trackhost/HostRun.h"
#include "trackhost/RecordingInspection.h"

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
    if (!commandLine.options.inspectPath.empty()) {
        return inspectRecording(commandLine.options.inspectPath, std::cout);
    }
    return runHost(commandLine.options);
}
