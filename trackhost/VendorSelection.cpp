#include "trackhost/VendorSelection.h"

#include <cstdlib>
#include <utility>

#include "sim/SimControl.h"
#include "trackhost/LibraryFile.h"

#ifndef TRACK_VENDOR_LIBRARY_NAME
#error "The build defines TRACK_VENDOR_LIBRARY_NAME, the vendor library's file name."
#endif

const char* VendorSelection::fileName() { return TRACK_VENDOR_LIBRARY_NAME; }

const char* VendorSelection::scenarioVariable() { return isdsim::kScenarioVariable; }

std::unique_ptr<VendorSelection> VendorSelection::simulator(const std::string& path,
                                                            const Scenario& chosen,
                                                            std::string& error,
                                                            bool& scenarioRefused) {
    const std::string& scenario = chosen.path;
    scenarioRefused = false;
    platform::LibraryHandle library = loadLibraryFile(path, error);
    if (library == nullptr) return nullptr;
    auto loadScenario = reinterpret_cast<isdsim::LoadScenarioFileFn>(
        platform::findSymbol(library, "isdsim_loadScenarioFile"));
    if (loadScenario == nullptr) {
        error = "\"" + path + "\" is not the simulator: it has no isdsim_loadScenarioFile.";
        platform::freeLibrary(library);
        return nullptr;
    }
    std::string text = "the simulator " + path;
    if (scenario.empty()) {
        // The simulator then reads the variable at the first open, or has its default unit.
        const char* named = std::getenv(isdsim::kScenarioVariable);
        text +=
            named != nullptr && named[0] != '\0'
                ? ", scenario " + std::string(named) + " (from " + isdsim::kScenarioVariable + ")"
                : std::string(", its default unit");
    } else {
        char message[512] = {};
        auto replayFile = reinterpret_cast<isdsim::ReplayFileFn>(
            platform::findSymbol(library, "isdsim_replayFile"));
        const int32_t loaded =
            chosen.replay && replayFile != nullptr
                ? replayFile(scenario.c_str(), chosen.salvage ? 1 : 0, message,
                             static_cast<int32_t>(sizeof message))
                : loadScenario(scenario.c_str(), message, static_cast<int32_t>(sizeof message));
        if (loaded == 0) {
            error = message[0] != '\0' ? message : "the scenario \"" + scenario + "\" is refused.";
            scenarioRefused = true;
            platform::freeLibrary(library);
            return nullptr;
        }
        text += ", scenario " + scenario;
    }
    return std::unique_ptr<VendorSelection>(new VendorSelection(library, text));
}

std::unique_ptr<VendorSelection> VendorSelection::searchOrder() {
    // Finding nothing is no error here: the object is returned all the same, with found() false
    // and an empty description.
    platform::LibraryHandle library = platform::loadLibrary(fileName());
    std::string text;
    if (library != nullptr) {
        text = std::string(fileName()) + ", found through the system's search order" +
               (isSimulator(library) ? " (it is the simulator)" : "");
    }
    return std::unique_ptr<VendorSelection>(new VendorSelection(library, text));
}

std::string VendorSelection::searchOrderPath() {
    return platform::findLibraryInSearchOrder(fileName());
}

std::unique_ptr<VendorSelection> VendorSelection::recorder(const std::string& path,
                                                           const std::string& realPath,
                                                           const std::string& output,
                                                           std::string& error) {
    // The recorder reads them at its first open; they override its configuration file.
    if (!platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", realPath.c_str()) ||
        !platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", output.c_str())) {
        error = "the recorder's environment cannot be set: " + platform::lastErrorText();
        return nullptr;
    }
    platform::LibraryHandle library = loadLibraryFile(path, error);
    if (library == nullptr) return nullptr;
    // Catches a path that leads to the simulator by mistake, which would otherwise be described to
    // the user as a recorder.
    if (isSimulator(library)) {
        error = "\"" + path + "\" is the simulator, not the recorder.";
        platform::freeLibrary(library);
        return nullptr;
    }
    return std::unique_ptr<VendorSelection>(new VendorSelection(
        library,
        "the recorder " + path + ", recording into " + output + ", in front of " + realPath));
}

bool VendorSelection::loadScenarioText(const std::string& scenario, std::string& error) const {
    auto load = reinterpret_cast<isdsim::LoadScenarioTextFn>(
        platform::findSymbol(library, "isdsim_loadScenarioText"));
    if (load == nullptr) {
        error = "the vendor library is not the simulator";
        return false;
    }
    char message[512] = {};
    if (load(scenario.c_str(), message, static_cast<int32_t>(sizeof message)) == 0) {
        error = message;
        return false;
    }
    return true;
}

bool VendorSelection::isSimulator(platform::LibraryHandle library) {
    return platform::findSymbol(library, "isdsim_loadScenarioFile") != nullptr;
}

// Gives up this object's hold on the module, so the object has to live for as long as the plug-in
// should find the library by name.
VendorSelection::~VendorSelection() { platform::freeLibrary(library); }
