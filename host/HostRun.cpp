/*
 * Takes one device through a whole run and turns the outcome into an exit status. runHost makes a
 * HostRun, whose run() prepares the configuration, the host's storages, the plug-in and the vendor
 * library in that order and returns at the first failure. runDevice then works through the
 * device's operations, and cycle() repeats recvData, passing marked records to the writer and to
 * the health tally. Once init has succeeded, every way out except a check goes through stopAfter.
 * The interrupt flag is polled between these calls, so none of them is cut off halfway.
 */
#include "host/HostRun.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "frame/CMessageH.h"
#include "host/ConfigFileReader.h"
#include "host/HostSide.h"
#include "host/LibraryFile.h"
#include "host/PluginLibrary.h"
#include "host/RecordHealth.h"
#include "host/RecordWriter.h"
#include "host/VendorSelection.h"
#include "platform/Platform.h"

#ifndef TRACK_PLUGIN_FILE_NAME
#error "The build defines TRACK_PLUGIN_FILE_NAME, the default plug-in's file name."
#endif

namespace {

// At file scope because the handler takes no argument. The handler only stores the flag; nothing
// clears it again, so an interrupt during one step is still seen at the next poll.
std::atomic<bool> interrupted{false};
void onInterrupt() { interrupted.store(true); }

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// start must be an earlier reading of the same clock: the subtraction is unsigned and would wrap
// to a huge value otherwise.
double secondsSince(uint64_t start) {
    return static_cast<double>(platform::monotonicMicroseconds() - start) / 1e6;
}

class HostRun {
public:
    explicit HostRun(const HostOptions& options)
        : options(options), say(options.printer.makePrinter("trackhost")) {}

    int run();

private:
    int runDevice(CBase& device);
    int cycle(CBase& device, std::ostream& out);
    // Ends a run whose configure, start or cycles failed or were cut short: stop (which
    // closes the tracker) and the given status, unless stop fails too.
    int stopAfter(CBase& device, int status);
    int stopInterrupted(CBase& device) {
        info("interrupted before the data cycles.");
        return stopAfter(device, exitInterrupted);
    }
    void writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now);
    void reportHealth(uint64_t now);

    void info(const std::string& text) const { say.info(text.c_str()); }
    void error(const std::string& text) const { say.error(text.c_str()); }
    void warning(const std::string& text) const { say.warning(text.c_str()); }

    // Held by reference, so the caller's options must outlive this object; runHost keeps both
    // within one call.
    const HostOptions& options;
    CMessageH say;  // trackhost's own messages
    // A member rather than a local of run(), so the storages and masks given to the device are
    // still there when run()'s plug-in and configuration are released.
    std::unique_ptr<HostSide> side;
    RecordHealth health;
    uint32_t trackerCount = 0;
    uint32_t controllerCount = 0;
    uint64_t recordsWritten = 0;
};

int HostRun::run() {
    platform::onInterrupt(onInterrupt);

    ConfigReadResult read = readConfigFile(options.configPath);
    if (!read.config) {
        const std::string where =
            options.configPath +
            (read.errorLine > 0 ? ":" + std::to_string(read.errorLine) : std::string());
        error(where + ": " + read.error);
        return exitFileRefused;
    }
    // Kept until run() returns, because createDev is given this configuration's table and the
    // device must not outlive it.
    const std::unique_ptr<HostConfig> config = std::move(read.config);

    side = std::make_unique<HostSide>(config->content().deviceName, options.printer);
    if (!side->ready()) {
        error("the storages' mutexes cannot be created: " + platform::lastErrorText());
        return exitDeviceFailed;
    }
    side->trackers.reserve(options.trackersBefore);
    side->controllers.reserve(options.controllersBefore);

    // The names below are appended directly, so the folder has to end with a path separator.
    const std::string folder = executableFolder();
    const std::string pluginPath =
        options.pluginPath.empty() ? folder + TRACK_PLUGIN_FILE_NAME : options.pluginPath;
    std::string problem;
    // Declared before the device is made and released after deleteDev, since the device's code
    // lives in this library.
    const std::unique_ptr<PluginLibrary> plugin = PluginLibrary::load(pluginPath, problem);
    if (!plugin) {
        error("the plug-in cannot be loaded: " + problem);
        return exitLoadFailed;
    }
    info("plug-in: " + pluginPath);

    // The vendor library is chosen before createDev. A simulator that was asked for but cannot be
    // used ends the run, whereas a library missing from the search order only gives a warning.
    std::unique_ptr<VendorSelection> vendor;
    if (options.usesSimulator()) {
        const char separator = platform::pathSeparator();
        const std::string simPath = folder + "sim" + separator + VendorSelection::fileName();
        bool scenarioRefused = false;
        vendor = VendorSelection::simulator(simPath, options.scenario, problem, scenarioRefused);
        if (!vendor) {
            error((scenarioRefused ? "the scenario is refused: "
                                   : "the simulator cannot be loaded: ") +
                  problem);
            // The same failed call has two statuses: 3 for a scenario that is refused, 4 for a
            // simulator that cannot be loaded.
            return scenarioRefused ? exitFileRefused : exitLoadFailed;
        }
        info("vendor library: " + vendor->description());
    } else {
        vendor = VendorSelection::searchOrder();
        if (vendor->found()) {
            info("vendor library: " + vendor->description());
        } else {
            warning(std::string("the vendor library ") + VendorSelection::fileName() +
                    " is not found through the system's search order, so the device will "
                    "find no tracker; try --sim for the simulator.");
        }
    }

    CBase* device = plugin->createDev(config->table(), side->devicePrinter());
    if (device == nullptr) {
        error("createDev returned no device.");
        return exitDeviceFailed;
    }
    int status = runDevice(*device);
    // Reached whatever runDevice returned, so the device is deleted after failures too. A failing
    // deleteDev replaces only success; an earlier status such as 130 is kept.
    if (!plugin->deleteDev(device)) {
        error("deleteDev failed.");
        if (status == exitSuccess) status = exitDeviceFailed;
    }
    return status;
}

int HostRun::runDevice(CBase& device) {
    const int32_t initResult = device.init(side->initInfo());
    info("init returned " + std::to_string(initResult) + ".");
    if (initResult != 1) {
        error("init failed; the device's messages above say why.");
        return exitDeviceFailed;
    }
    // Read after init and fixed for the rest of the run; both counts bound the loops over the
    // records and the lines of the health report.
    trackerCount = side->trackers.count();
    controllerCount = side->controllers.count();
    const std::string records = std::to_string(trackerCount) + " tracker and " +
                                std::to_string(controllerCount) + " controller records";
    if (options.check) {
        // No stop: stop withdraws an alignment that configure never sent.
        info("the configuration is good; the host's storages hold " + records + ".");
        return exitSuccess;
    }
    if (interrupted.load()) return stopInterrupted(device);

    const int32_t configureResult = device.configure();
    info("configure returned " + std::to_string(configureResult) + ".");
    // Only 0 counts as failure here, unlike init and recvData, where anything but 1 does.
    if (configureResult == 0) {
        error("configure failed; the device's messages above say why.");
        return stopAfter(device, exitDeviceFailed);
    }
    if (interrupted.load()) return stopInterrupted(device);

    const bool started = device.start();
    info(std::string("start returned ") + (started ? "true." : "false."));
    if (!started) {
        error("start failed.");
        return stopAfter(device, exitDeviceFailed);
    }
    if (interrupted.load()) return stopInterrupted(device);

    info("the host's storages hold " + records + ".");
    int status = exitSuccess;
    if (options.outputPath.empty()) {
        status = cycle(device, std::cout);
    } else {
        // Binary mode keeps line ends from being translated, and opening empties an existing file.
        // The device is already started at this point, so a failure to open must still go through
        // stopAfter.
        std::ofstream file(options.outputPath, std::ios::binary);
        if (!file) {
            error("the records cannot be written to \"" + options.outputPath + "\".");
            return stopAfter(device, exitUsage);
        }
        status = cycle(device, file);
        // Flushing first brings out write errors that were still buffered, so the check below
        // covers the last records as well.
        file.flush();
        if (!file) {
            error("writing the records to \"" + options.outputPath + "\" failed.");
            status = exitDeviceFailed;
        }
    }
    return stopAfter(device, status);
}

// Runs until a cycle fails, a limit is reached or an interrupt arrives. An interrupt here is a
// normal end and returns success, unlike one before the cycles, which gives 130.
int HostRun::cycle(CBase& device, std::ostream& out) {
    RecordWriter writer(out, options.format);
    const bool toFile = !options.outputPath.empty();
    const uint64_t start = platform::monotonicMicroseconds();
    health.start(start);
    uint64_t nextProgress = start + static_cast<uint64_t>(options.progressEvery * 1e6);
    uint64_t nextHealth = start + static_cast<uint64_t>(options.healthEvery * 1e6);

    // With 100 cycles and 2.5 seconds this becomes "for 100 cycles or 2.5 s"; with seconds alone,
    // "for 2.5 s". Whichever limit is reached first ends the loop.
    std::string limit = "until interrupted (Ctrl+C)";
    if (options.cycles > 0) limit = "for " + std::to_string(options.cycles) + " cycles";
    if (options.seconds > 0) {
        limit = (options.cycles > 0 ? limit + " or " : std::string("for ")) +
                fixed(options.seconds, 1) + " s";
    }
    info("data cycles " + limit + (toFile ? ", records to " + options.outputPath : "") + ".");
    writer.writeHeader();

    uint64_t cycles = 0;
    int status = exitSuccess;
    while (true) {
        const int32_t result = device.recvData(side->changeMasks(), 0);
        // Counted before the result is checked, so a failed cycle is included in the totals and in
        // the health report.
        ++cycles;
        health.noteCycle();
        const uint64_t now = platform::monotonicMicroseconds();
        if (result != 1) {
            error("recvData failed in cycle " + std::to_string(cycles) + " (it returned " +
                  std::to_string(result) + ").");
            status = exitDeviceFailed;
            break;
        }
        writeChangedRecords(cycles, writer, now);
        // Progress lines are given only when the records go to a file.
        if (toFile) {
            writer.flush();
            if (options.progressEvery > 0 && now >= nextProgress) {
                info("cycle " + std::to_string(cycles) + " after " + fixed(secondsSince(start), 1) +
                     " s, " + std::to_string(recordsWritten) + " records written.");
                // Counted from now, not from the time that was due: with one second between lines,
                // a cycle ending at 3.2 s puts the next at 4.2 s, so a slow cycle causes no burst
                // of late lines.
                nextProgress = now + static_cast<uint64_t>(options.progressEvery * 1e6);
            }
        }
        if (options.healthEvery > 0 && now >= nextHealth) {
            reportHealth(now);
            nextHealth = now + static_cast<uint64_t>(options.healthEvery * 1e6);
        }
        // The limits are tested after the cycle, so at least one cycle is run. A limit of 0 means
        // none.
        if (options.cycles > 0 && cycles >= options.cycles) break;
        if (options.seconds > 0 && now - start >= static_cast<uint64_t>(options.seconds * 1e6))
            break;
        if (interrupted.load()) {
            info("interrupted.");
            break;
        }
    }
    writer.flush();
    const uint64_t end = platform::monotonicMicroseconds();
    info(std::to_string(cycles) + (cycles == 1 ? " cycle in " : " cycles in ") +
         fixed(static_cast<double>(end - start) / 1e6, 2) + " s, " +
         std::to_string(recordsWritten) + " records written.");
    reportHealth(end);
    return status;
}

// Record numbers start at 1. A record is read only if its mask bit is set, and one that cannot be
// read is skipped without being counted, so recordsWritten and the health tally cover exactly the
// records handed to the writer.
void HostRun::writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now) {
    for (uint32_t n = 1; n <= trackerCount; ++n) {
        TraData record;
        if (!isRecordMarked(side->trackerMask(), n) || !side->trackers.read(n, record)) continue;
        writer.writeTracker(cycleNumber, n, record);
        health.noteUpdate(RecordHealth::tracker, n, now);
        ++recordsWritten;
    }
    for (uint32_t n = 1; n <= controllerCount; ++n) {
        ConData record;
        if (!isRecordMarked(side->controllerMask(), n) || !side->controllers.read(n, record))
            continue;
        writer.writeController(cycleNumber, n, record);
        health.noteUpdate(RecordHealth::controller, n, now);
        ++recordsWritten;
    }
}

void HostRun::reportHealth(uint64_t now) {
    for (const std::string& line : health.report(trackerCount, controllerCount, now)) {
        info("health: " + line);
    }
}

int HostRun::stopAfter(CBase& device, int status) {
    const bool stopped = device.stop();
    info(std::string("stop returned ") + (stopped ? "true." : "false."));
    if (!stopped) {
        error("stop failed; the device's messages above say why.");
        // A failed stop changes only a success; an earlier failure or interrupt keeps its own
        // status, as that came first.
        if (status == exitSuccess) return exitDeviceFailed;
    }
    return status;
}

}  // namespace

int runHost(const HostOptions& options) {
    HostRun run(options);
    return run.run();
}
