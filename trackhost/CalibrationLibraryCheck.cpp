#include "trackhost/CalibrationLibraryCheck.h"

#include "frame/ParseHelpers.h"
#include "platform/Platform.h"
#include "trackhost/LibraryFile.h"

namespace {

// Whether the library at path (or found by its bare name) loads; the loader's reason when not.
bool loads(const std::string& nameOrPath, std::string& reason) {
    platform::LibraryHandle library = platform::loadLibrary(nameOrPath.c_str());
    if (library == nullptr) {
        reason = platform::lastLibraryErrorText(nameOrPath);
        return false;
    }
    platform::freeLibrary(library);
    return true;
}

}  // namespace

std::vector<CalibrationLine> calibrationLines(const CConfigH& config) {
    std::vector<CalibrationLine> lines;
    for (uint32_t i = 0; i < config.optionCount && i < kMaxConfigOptions; ++i) {
        const ConfigOption& option = config.options[i];
        // "calib" is the keyword's short form.
        if (option.name == nullptr || (compareNoCase(option.name, "calibration") != 0 &&
                                       compareNoCase(option.name, "calib") != 0)) {
            continue;
        }
        lines.push_back({option.lineNumber,
                         option.argCount > 0 && option.args[0] != nullptr ? option.args[0] : ""});
    }
    return lines;
}

std::string calibrationLibraryProblem(const CalibrationLine& line, const std::string& folder) {
    const std::string& name = line.library;
    const std::string quoted =
        "the calibration library \"" + name + "\" of line " + std::to_string(line.lineNumber);
    if (name.empty()) return quoted + " is not named.";
    std::string reason;
    // Either separator makes it a path (Windows takes both; the system's own is one of them).
    const bool hasPath =
        name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
    // A name with a separator is tried exactly as written, with no fallback to folder or the
    // search order.
    if (hasPath) {
        if (!isFile(name)) return quoted + " is missing: there is no such file.";
        if (loads(name, reason)) return std::string();
        return quoted + " is not a loadable library (" + reason + "); is it built for this system?";
    }
    const std::string beside = folder + name;
    // A file beside trackhost settles the matter: if it exists but does not load, the search order
    // is not tried. With folder "/opt/th/" and name "c.so", the path tested is "/opt/th/c.so".
    if (isFile(beside)) {
        if (loads(beside, reason)) return std::string();
        return quoted + " beside trackhost is not a loadable library (" + reason +
               "); is it built for this system?";
    }
    if (loads(name, reason)) return std::string();
    return quoted +
           " is missing: it is not beside trackhost and the system's search order does not "
           "find it.";
}
