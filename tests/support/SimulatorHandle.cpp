/*
 * Loads the simulator module, looks up its functions by name and wraps the common ones as C++
 * calls. The public loaders all end in SimulatorHandle::load(), which returns either a handle that
 * owns one module reference or one with a null library and the reason in its error text. Moves
 * pass that reference on and the destructor releases it. The wrappers call straight through the
 * resolved pointers, so they need a loaded handle.
 */
#include "tests/support/SimulatorHandle.h"

#include <cstring>
#include <utility>

#ifndef TRACK_SIM_PATH
#error "TRACK_SIM_PATH (the built simulator's path) is set by the build"
#endif

namespace simtest {

namespace {

// Looks name up and stores it into target; records the first missing name.
template <typename Fn>
void resolve(platform::LibraryHandle library, const char* name, Fn& target, std::string& missing) {
    void* address = platform::findSymbol(library, name);
    if (address == nullptr) {
        // Later misses do not overwrite the name, so the error reports the first one in lookup
        // order.
        if (missing.empty()) missing = name;
        return;
    }
    static_assert(sizeof(Fn) == sizeof(void*), "functions are plain addresses");
    // Copies the bytes of the address, since standard C++ does not guarantee a cast from an object
    // pointer to a function pointer. The size check above keeps the copy within both variables.
    std::memcpy(&target, &address, sizeof target);
}

}  // namespace

SimulatorHandle::~SimulatorHandle() { platform::freeLibrary(library); }

// Nulling other.library leaves a single owner, so the reference is released once. The function
// pointers are only copied: the moved-from handle still has them, but isLoaded() is false and they
// must not be called through it.
SimulatorHandle::SimulatorHandle(SimulatorHandle&& other) noexcept
    : library(std::exchange(other.library, nullptr)),
      failure(std::move(other.failure)),
      modulePath(std::move(other.modulePath)),
      controlFunctions(other.controlFunctions),
      vendorFunctions(other.vendorFunctions) {}

SimulatorHandle& SimulatorHandle::operator=(SimulatorHandle&& other) noexcept {
    // On a self-move the handle would release the very module it is meant to keep.
    if (this != &other) {
        platform::freeLibrary(library);
        library = std::exchange(other.library, nullptr);
        failure = std::move(other.failure);
        modulePath = std::move(other.modulePath);
        controlFunctions = other.controlFunctions;
        vendorFunctions = other.vendorFunctions;
    }
    return *this;
}

void* SimulatorHandle::symbol(const char* name) const {
    return platform::findSymbol(library, name);
}

void SimulatorHandle::reset() const { controlFunctions.reset(); }

bool SimulatorHandle::loadScenario(const std::string& text, std::string* error) const {
    // Zeroed, so that the message is an empty string when the simulator writes none.
    char message[512] = {};
    const bool ok = controlFunctions.loadScenarioText(text.c_str(), message, sizeof message) != 0;
    // Assigned on success too, so text from an earlier failure does not linger in the caller's
    // string.
    if (error != nullptr) *error = message;
    return ok;
}

bool SimulatorHandle::loadScenarioFile(const std::string& path, std::string* error) const {
    char message[512] = {};
    const bool ok = controlFunctions.loadScenarioFile(path.c_str(), message, sizeof message) != 0;
    if (error != nullptr) *error = message;
    return ok;
}

std::vector<std::string> SimulatorHandle::journal() const {
    std::vector<std::string> lines;
    const int32_t count = controlFunctions.journalLineCount();
    for (int32_t index = 0; index < count; ++index) {
        // The first call passes no buffer and only asks for the length, which excludes the
        // terminator. For a length of 5 the buffer gets 6 characters, the second call fills it,
        // and the resize cuts it back to 5. A negative length ends the loop with the lines read so
        // far.
        const int32_t length = controlFunctions.journalLine(index, nullptr, 0);
        if (length < 0) break;
        std::string line(static_cast<std::size_t>(length) + 1, '\0');
        controlFunctions.journalLine(index, line.data(), length + 1);
        line.resize(static_cast<std::size_t>(length));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> SimulatorHandle::journalLinesStartingWith(
    const std::string& prefix) const {
    std::vector<std::string> matching;
    for (std::string& line : journal()) {
        // compare() stops at the end of a shorter line, which then does not match; an empty prefix
        // matches every line. Moving the line out is fine because journal() returned a copy of its
        // own.
        if (line.compare(0, prefix.size(), prefix) == 0) matching.push_back(std::move(line));
    }
    return matching;
}

void SimulatorHandle::clearJournal() const { controlFunctions.clearJournal(); }

std::string simulatorPath() { return TRACK_SIM_PATH; }

SimulatorHandle loadSimulator() { return loadSimulator(simulatorPath()); }

SimulatorHandle loadSimulator(const std::string& path) { return SimulatorHandle::load(path, true); }

SimulatorHandle loadSimulatorControl(const std::string& path) {
    return SimulatorHandle::load(path, false);
}

SimulatorHandle SimulatorHandle::load(const std::string& path, bool withVendorEntryPoints) {
    SimulatorHandle handle;
    handle.modulePath = path;
    // Kept in a local until every lookup has succeeded, so that a non-null handle.library means
    // that all the requested functions are there.
    platform::LibraryHandle library = platform::loadLibrary(path.c_str());
    if (library == nullptr) {
        handle.failure = "cannot load the simulator " + path + ": " + platform::lastErrorText();
        return handle;
    }

    std::string missing;
    SimulatorControl& c = handle.controlFunctions;
    resolve(library, "isdsim_loadScenarioText", c.loadScenarioText, missing);
    resolve(library, "isdsim_loadScenarioFile", c.loadScenarioFile, missing);
    resolve(library, "isdsim_reset", c.reset, missing);
    resolve(library, "isdsim_openCount", c.openCount, missing);
    resolve(library, "isdsim_journalLineCount", c.journalLineCount, missing);
    resolve(library, "isdsim_journalLine", c.journalLine, missing);
    resolve(library, "isdsim_clearJournal", c.clearJournal, missing);
    resolve(library, "isdsim_setPose", c.setPose, missing);
    resolve(library, "isdsim_setButtons", c.setButtons, missing);
    resolve(library, "isdsim_setAnalog", c.setAnalog, missing);
    resolve(library, "isdsim_holdStation", c.holdStation, missing);
    resolve(library, "isdsim_advance", c.advance, missing);
    resolve(library, "isdsim_stationConfigWord", c.stationConfigWord, missing);

    VendorEntryPoints& v = handle.vendorFunctions;
    if (withVendorEntryPoints) {
// Expands to one lookup for each entry of ISD_ENTRY_POINTS, with the export name made by joining
// "ISD_" and the entry's Name.
#define ISD_RESOLVE(Name, method, forward, parameters, arguments) \
    resolve(library, "ISD_" #Name, v.method, missing);
        ISD_ENTRY_POINTS(ISD_RESOLVE)
#undef ISD_RESOLVE
    }

    if (!missing.empty()) {
        handle.failure = "the module " + path + " does not export " + missing;
        // Pointers resolved before the miss stay in the handle but no longer have a module
        // reference behind them, so callers must check isLoaded() before using control() or
        // vendor().
        platform::freeLibrary(library);
        return handle;
    }
    handle.library = library;
    return handle;
}

}  // namespace simtest
