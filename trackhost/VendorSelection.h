// The vendor library that the plug-in will reach, settled before the device is created.
//
// With the simulator, trackhost loads it by its path from the sim folder beside trackhost.
// The plug-in loads the vendor library by its bare name, and the system then hands it the
// module already loaded under that name: the simulator. Without the simulator, trackhost
// only looks whether the system's search order finds the vendor library, to say so before
// the device tries. Either way the module stays loaded while this object lives.
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

class VendorSelection {
public:
    // How the simulator takes its scenario file.
    struct Scenario {
        std::string path;      // empty: the simulator's own choice (its variable, its default)
        bool replay = false;   // the file must be a recording (--replay)
        bool salvage = false;  // ... and what reads back of a damaged one is replayed
    };
    // The simulator at path, with the scenario applied. Null with error set when it does not
    // load or refuses the scenario; scenarioRefused tells which.
    static std::unique_ptr<VendorSelection> simulator(const std::string& path,
                                                      const Scenario& scenario, std::string& error,
                                                      bool& scenarioRefused);
    // Whatever the system's search order finds under the vendor library's name.
    static std::unique_ptr<VendorSelection> searchOrder();
    // Its path, without loading it (empty when none is found): a library that the system
    // cannot unload would otherwise satisfy the plug-in's load past the recorder.
    static std::string searchOrderPath();
    // The recorder at path, set up (through its environment variables) to forward to the
    // library at realPath and to record into output. Loaded before anything else under the
    // vendor's name, so that the plug-in's load by that name finds it. Null with error set.
    static std::unique_ptr<VendorSelection> recorder(const std::string& path,
                                                     const std::string& realPath,
                                                     const std::string& output, std::string& error);
    // The full path of what was loaded (empty when nothing was found).
    std::string path() const { return platform::libraryPath(library); }
    ~VendorSelection();
    VendorSelection(const VendorSelection&) = delete;
    VendorSelection& operator=(const VendorSelection&) = delete;

    bool found() const { return library != nullptr; }
    // The simulator only: makes text the scenario of the units opened from now on. False,
    // with error set, when the library is not the simulator or refuses the text.
    bool loadScenarioText(const std::string& text, std::string& error) const;
    // What was loaded, for the user: which file and whether it is the simulator.
    const std::string& description() const { return text; }

    // The vendor library's file name ("libisense.so" or "isense.dll").
    static const char* fileName();
    // The environment variable through which the simulator takes a scenario file.
    static const char* scenarioVariable();

private:
    VendorSelection(platform::LibraryHandle library, std::string text)
        : library(library), text(std::move(text)) {}
    static bool isSimulator(platform::LibraryHandle library);

    platform::LibraryHandle library;
    std::string text;
};
