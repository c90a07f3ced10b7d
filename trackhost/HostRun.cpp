#include "trackhost/HostRun.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "frame/CMessageH.h"
#include "platform/Platform.h"
#include "trackhost/CalibrationLibraryCheck.h"
#include "trackhost/ConfigFileReader.h"
#include "trackhost/ErrorLineWatch.h"
#include "trackhost/HostSide.h"
#include "trackhost/LibraryFile.h"
#include "trackhost/LiveView.h"
#include "trackhost/PluginLibrary.h"
#include "trackhost/RecordHealth.h"
#include "trackhost/RecordOutput.h"
#include "trackhost/RecordWriter.h"
#include "trackhost/VendorSelection.h"
#include "trackhost/view/HostView.h"

#ifndef TRACK_PLUGIN_FILE_NAME
#error "The build defines TRACK_PLUGIN_FILE_NAME, the default plug-in's file name."
#endif

namespace {

std::atomic<bool> interrupted{false};

// Said at once, from the handler: the device's step may go on for a long time (the reset
// in configure waits 20 s), and nothing can cut it short.
constexpr const char* kInterruptNotice =
    "trackhost: INFO: interrupted: the run ends after the device's current step, which can "
    "take up to 20 s (a reset of the unit), then trackhost stops the device.\n";

void onInterrupt() {
    if (!interrupted.exchange(true)) platform::writeStandardError(kInterruptNotice);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

double secondsSince(uint64_t start) {
    return static_cast<double>(platform::monotonicMicroseconds() - start) / 1e6;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, code) && !code;
}

// What configure's result means for this device.
std::string configureMeaning(int32_t result) {
    if (result == 1) return " (a wand is enabled; without one it returns 2)";
    if (result == 2) return " (no wand is enabled; with wands it returns 1)";
    return std::string();
}

class HostRun {
public:
    explicit HostRun(const HostOptions& options)
        : options(options), say(options.printer.makePrinter("trackhost")) {}

    int run();

private:
    // The run from the host's side on: storages, plug-in, vendor library, device.
    int runPlugin();
    int runDevice(CBase& device);
    int runSteps(CBase& device);
    int cycle(CBase& device, uint64_t cycleLimit);
    // Ends a run whose configure, start or cycles failed or were cut short: stop (which
    // closes the tracker) and the given status, unless stop fails too.
    int stopAfter(CBase& device, int status);
    int stopInterrupted(CBase& device) {
        info("interrupted before the data cycles.");
        return stopAfter(device, exitInterrupted);
    }
    bool openRecords();
    void writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now);
    void noteMarkedBeyondStorage();
    void reportHealth(uint64_t now);
    std::string storagesTooSmall(uint64_t cycles) const;
    void explainFailedInit(const CConfigH& config);
    // Starts the live view of --view; false when it cannot (the message says why).
    bool startView(const std::string& device);
    // Says in the view that the run is over, with the step that failed, and stops the view.
    void endView(int status);
    // The step that failed, for the view's banner; the first failure counts.
    void failed(const char* step) {
        if (failedStep == nullptr) failedStep = step;
    }

    RecordHealth::Range trackerRange() const { return {options.trackersBefore + 1, trackerCount}; }
    RecordHealth::Range controllerRange() const {
        return {options.controllersBefore + 1, controllerCount};
    }
    bool live() const { return format == RecordFormat::live; }

    void info(const std::string& text) const { say.info(text.c_str()); }
    void error(const std::string& text) const { say.error(text.c_str()); }
    void warning(const std::string& text) const { say.warning(text.c_str()); }

    const HostOptions& options;
    CMessageH say;  // trackhost's own messages
    RecordFormat format = RecordFormat::table;
    std::unique_ptr<HostConfig> config;
    std::unique_ptr<HostSide> side;
    RecordOutput records;
    std::unique_ptr<LiveView> liveView;
    std::unique_ptr<HostView> view;  // --view: the records in a browser
    RecordHealth health;
    uint32_t trackerCount = 0;
    uint32_t controllerCount = 0;
    uint64_t recordsWritten = 0;
    std::string checkVerdict;  // what a check says when it finds nothing wrong
    // A record the device marked beyond what the storage holds: kind and number.
    const char* beyondKind = nullptr;
    uint32_t beyondRecord = 0;
    const char* failedStep = nullptr;  // such as "init"; none while all went well
};

int HostRun::run() {
    interrupted.store(false);
    platform::onInterrupt(onInterrupt);

    ConfigReadResult read = readConfigFile(options.configPath);
    if (!read.config) {
        const std::string where =
            options.configPath +
            (read.errorLine > 0 ? ":" + std::to_string(read.errorLine) : std::string());
        error(where + ": " + read.error);
        return exitFileRefused;
    }
    config = std::move(read.config);

    format = options.check ? RecordFormat::none : options.format;
    if (!options.check && !options.formatGiven && options.outputPath.empty() &&
        platform::isTerminal(stdout)) {
        format = RecordFormat::live;
    }
    if (format == RecordFormat::live && !platform::enableTerminalControl(stdout)) {
        format = RecordFormat::table;  // a terminal that cannot redraw lines in place
    }
    // Before the plug-in is loaded: a path that cannot be written must not wait for init
    // and configure.
    if (!options.check && !openRecords()) return exitUsage;
    if (options.view.enabled && !startView(config->content().deviceName)) return exitUsage;
    const int status = runPlugin();
    endView(status);
    return status;
}

int HostRun::runPlugin() {
    side = std::make_unique<HostSide>(config->content().deviceName, options.printer);
    if (!side->ready()) {
        error("the storages' mutexes cannot be created: " + platform::lastErrorText());
        failed("the host's storages");
        return exitDeviceFailed;
    }
    side->trackers.reserve(options.trackersBefore);
    side->controllers.reserve(options.controllersBefore);

    const std::string folder = executableFolder();
    const std::string pluginPath =
        options.pluginPath.empty() ? folder + TRACK_PLUGIN_FILE_NAME : options.pluginPath;
    std::string problem;
    const std::unique_ptr<PluginLibrary> plugin = PluginLibrary::load(pluginPath, problem);
    if (!plugin) {
        error("the plug-in cannot be loaded: " + problem);
        failed("loading the plug-in");
        return exitLoadFailed;
    }
    info("plug-in: " + pluginPath);

    const char separator = platform::pathSeparator();
    const std::string simPath = folder + "sim" + separator + VendorSelection::fileName();
    const bool recording = !options.recordPath.empty();
    std::unique_ptr<VendorSelection> vendor;
    std::unique_ptr<VendorSelection> recorder;
    if (recording) {
        // Only the recorder may be loaded under the vendor's name when the plug-in loads that
        // name: Windows does not say which of two it finds, and Linux keeps the simulator
        // loaded once it was. So the recorder loads the library it records itself, by its
        // path, and the simulator takes its scenario from the environment (a scenario it
        // refuses then shows at the device's open).
        std::string realPath = simPath;
        if (options.usesSimulator()) {
            if (!options.scenario.empty() &&
                !platform::setEnvironmentVariable(VendorSelection::scenarioVariable(),
                                                  options.scenario.c_str())) {
                error("the simulator's scenario cannot be handed on: " + platform::lastErrorText());
                failed("loading the simulator");
                return exitLoadFailed;
            }
        } else {
            realPath = VendorSelection::searchOrder()->path();
            if (realPath.empty()) {
                error(std::string("the vendor library ") + VendorSelection::fileName() +
                      " is not found through the system's search order, so there is nothing "
                      "to record; try --sim for the simulator.");
                failed("loading the recorder");
                return exitLoadFailed;
            }
        }
        recorder =
            VendorSelection::recorder(folder + "recorder" + separator + VendorSelection::fileName(),
                                      realPath, options.recordPath, problem);
        if (!recorder) {
            error("the recorder cannot be loaded: " + problem);
            failed("loading the recorder");
            return exitLoadFailed;
        }
        info("recording: " + recorder->description());
    } else if (options.usesSimulator()) {
        bool scenarioRefused = false;
        vendor = VendorSelection::simulator(simPath, options.scenario, problem, scenarioRefused);
        if (!vendor) {
            error((scenarioRefused ? "the scenario is refused: "
                                   : "the simulator cannot be loaded: ") +
                  problem);
            failed(scenarioRefused ? "reading the scenario" : "loading the simulator");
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
        failed("createDev");
        return exitDeviceFailed;
    }
    int status = runDevice(*device);
    if (!plugin->deleteDev(device)) {
        error("deleteDev failed.");
        failed("deleteDev");
        if (status == exitSuccess) status = exitDeviceFailed;
    }
    return status;
}

void HostRun::endView(int status) {
    if (!view) return;
    // Ctrl+C and a reader that went away end a run as the user wanted.
    if (status != exitSuccess && status != exitInterrupted) failed("the run");
    view->board().endRun(platform::monotonicMicroseconds(), failedStep);
    view->stop();
}

bool HostRun::startView(const std::string& device) {
    view = std::make_unique<HostView>(options.view, device);
    const std::string folder = executableFolder() + "view";
    std::string problem;
    if (!view->start(folder, problem)) {
        error("the view cannot start: " + problem + ".");
        view.reset();
        return false;
    }
    info("view: open " + view->url() + " in a browser; it draws the host's " + options.view.up +
         " axis up" + (options.view.upGiven ? "" : " (choose another with --view-up AXIS)") +
         ".");
    if (!view->messagesProblem().empty()) warning(view->messagesProblem() + ".");
    if (view->facesNetwork()) warning(view->networkWarning());
    return true;
}

bool HostRun::openRecords() {
    std::string problem;
    if (options.outputPath.empty()) {
        // csv and jsonl are for files and programs: standard output keeps the records alone.
        const bool separate = format == RecordFormat::csv || format == RecordFormat::jsonl;
        if (!records.openStandardOutput(separate, problem)) {
            error(problem);
            return false;
        }
        if (live()) liveView = std::make_unique<LiveView>(records.stream());
        return true;
    }
    for (const std::string& input : {options.configPath, options.scenario}) {
        if (sameFile(options.outputPath, input)) {
            error("--output " + options.outputPath + " is the file \"" + input +
                  "\" that trackhost reads; name another file for the records.");
            return false;
        }
    }
    if (!records.openFile(options.outputPath, problem)) {
        error(problem);
        return false;
    }
    return true;
}

int HostRun::runDevice(CBase& device) {
    if (!options.check) return runSteps(device);
    // A check is good only when nothing reported an error, even what the device carried on
    // after.
    ErrorLineWatch watch;
    const bool watched = watch.start();
    const int status = runSteps(device);
    watch.finish();
    if (!watched) warning("the check cannot watch for ERROR lines: " + platform::lastErrorText());
    if (status != exitSuccess) return status;
    const uint32_t errors = watch.errorLines();
    if (errors > 0) {
        error("the configuration is not good: " + std::to_string(errors) +
              (errors == 1 ? " ERROR line" : " ERROR lines") +
              " above, although the device carried on.");
        return exitDeviceFailed;
    }
    info(checkVerdict);
    return exitSuccess;
}

int HostRun::runSteps(CBase& device) {
    const int32_t initResult = device.init(side->initInfo());
    info("init returned " + std::to_string(initResult) + ".");
    if (initResult != 1) {
        error("init failed; the device's messages above say why.");
        failed("init");
        explainFailedInit(config->content());
        return exitDeviceFailed;
    }
    trackerCount = side->trackers.count();
    controllerCount = side->controllers.count();
    if (view) view->board().setRecordCounts(trackerCount, controllerCount);
    const std::string recordText =
        std::to_string(trackerCount - options.trackersBefore) + " tracker and " +
        std::to_string(controllerCount - options.controllersBefore) + " controller records";
    if (interrupted.load()) return stopInterrupted(device);

    if (options.check && !options.usesSimulator()) {
        // The real unit: configure would reset it and send it an alignment.
        info(
            "with --no-sim the check runs init and stop only, no configure and no data "
            "cycles, which would reset the real unit and send it an alignment.");
        checkVerdict =
            "the configuration is good for init and stop; the device announced " + recordText + ".";
        return stopAfter(device, exitSuccess);
    }

    const int32_t configureResult = device.configure();
    info("configure returned " + std::to_string(configureResult) +
         configureMeaning(configureResult) + ".");
    if (configureResult == 0) {
        error("configure failed; the device's messages above say why.");
        failed("configure");
        return stopAfter(device, exitDeviceFailed);
    }
    if (interrupted.load()) return stopInterrupted(device);

    const bool started = device.start();
    info(std::string("start returned ") + (started ? "true." : "false."));
    if (!started) {
        error("start failed.");
        failed("start");
        return stopAfter(device, exitDeviceFailed);
    }
    if (interrupted.load()) return stopInterrupted(device);

    info("the host's storages hold " + std::to_string(trackerCount) + " tracker and " +
         std::to_string(controllerCount) + " controller records.");
    int status = cycle(device, options.check ? kCheckCycles : options.cycles);
    if (view) view->board().stopCycles(platform::monotonicMicroseconds());
    status = stopAfter(device, status);
    if (options.check && status == exitSuccess) {
        if (!health.allDelivered(trackerRange(), controllerRange())) {
            error("the configuration is not good: the device did not deliver every one of its " +
                  recordText + " in " + std::to_string(kCheckCycles) + " data cycles.");
            return exitDeviceFailed;
        }
        checkVerdict = "the configuration is good; the device delivered each of its " + recordText +
                       " in " + std::to_string(kCheckCycles) + " data cycles.";
    }
    return status;
}

int HostRun::cycle(CBase& device, uint64_t cycleLimit) {
    // Writes nothing in a check (format none) and in the live form, which LiveView draws.
    RecordWriter writer(records.stream(), format);
    const bool toFile = !options.outputPath.empty();
    const uint64_t start = platform::monotonicMicroseconds();
    health.start(start);
    if (view) view->board().startCycles(start);
    uint64_t nextProgress = start + static_cast<uint64_t>(options.progressEvery * 1e6);
    uint64_t nextHealth = start + static_cast<uint64_t>(options.healthEvery * 1e6);

    std::string limit = "until interrupted (Ctrl+C)";
    if (cycleLimit > 0) limit = "for " + std::to_string(cycleLimit) + " cycles";
    if (options.seconds > 0) {
        limit = (cycleLimit > 0 ? limit + " or " : std::string("for ")) +
                fixed(options.seconds, 1) + " s";
    }
    info("data cycles " + limit + (toFile ? ", records to " + options.outputPath : "") + ".");
    writer.writeHeader();

    uint64_t cycles = 0;
    int status = exitSuccess;
    while (true) {
        const int32_t result = device.recvData(side->changeMasks(), 0);
        ++cycles;
        health.noteCycle();
        const uint64_t now = platform::monotonicMicroseconds();
        if (result != 1) {
            error("recvData failed in cycle " + std::to_string(cycles) + " (it returned " +
                  std::to_string(result) + ").");
            failed("recvData");
            status = exitDeviceFailed;
            break;
        }
        writeChangedRecords(cycles, writer, now);
        if (view) view->board().endCycle(now);
        noteMarkedBeyondStorage();
        if (liveView) liveView->show(health, trackerRange(), controllerRange(), now);
        // Good in a check: the records were never opened and nothing was written.
        const RecordOutput::State written = records.flush();
        if (written == RecordOutput::State::readerGone) {
            // As after Ctrl+C; the remaining messages go where the user still sees them.
            platform::pointStandardOutputAtError();
            std::cout.clear();
            info(
                "the reader of standard output has closed it; the data cycles end as after "
                "Ctrl+C.");
            break;
        }
        if (written == RecordOutput::State::failed) {
            failed("writing the records");
            error("writing the records to " +
                  (toFile ? "\"" + options.outputPath + "\"" : std::string("standard output")) +
                  " failed: " + records.failure() + ".");
            status = exitUsage;
            break;
        }
        if (toFile && options.progressEvery > 0 && now >= nextProgress) {
            info("cycle " + std::to_string(cycles) + " after " + fixed(secondsSince(start), 1) +
                 " s, " + std::to_string(recordsWritten) + " records written.");
            nextProgress = now + static_cast<uint64_t>(options.progressEvery * 1e6);
        }
        if (options.healthEvery > 0 && now >= nextHealth) {
            reportHealth(now);
            nextHealth = now + static_cast<uint64_t>(options.healthEvery * 1e6);
        }
        if (cycleLimit > 0 && cycles >= cycleLimit) break;
        if (options.seconds > 0 && now - start >= static_cast<uint64_t>(options.seconds * 1e6))
            break;
        if (interrupted.load()) {
            info("interrupted.");
            break;
        }
    }
    const uint64_t end = platform::monotonicMicroseconds();
    if (liveView) liveView->finish(health, trackerRange(), controllerRange(), end);
    records.flush();
    info(std::to_string(cycles) + (cycles == 1 ? " cycle in " : " cycles in ") +
         fixed(static_cast<double>(end - start) / 1e6, 2) + " s, " +
         std::to_string(recordsWritten) + " records written.");
    reportHealth(end);
    const std::string tooSmall = storagesTooSmall(cycles);
    if (!tooSmall.empty()) {
        error(tooSmall);
        failed("the host's storages");
        if (status == exitSuccess) status = exitDeviceFailed;
    }
    return status;
}

void HostRun::writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now) {
    for (uint32_t n = 1; n <= trackerCount; ++n) {
        TraData record;
        if (!isRecordMarked(side->trackerMask(), n) || !side->trackers.read(n, record)) continue;
        writer.writeTracker(cycleNumber, n, record);
        if (liveView) liveView->noteTracker(cycleNumber, n, record);
        health.noteUpdate(RecordHealth::tracker, n, now);
        if (view) view->board().publishTracker(cycleNumber, n, record, now);
        ++recordsWritten;
    }
    for (uint32_t n = 1; n <= controllerCount; ++n) {
        ConData record;
        if (!isRecordMarked(side->controllerMask(), n) || !side->controllers.read(n, record))
            continue;
        writer.writeController(cycleNumber, n, record);
        if (liveView) liveView->noteController(cycleNumber, n, record);
        health.noteUpdate(RecordHealth::controller, n, now);
        if (view) view->board().publishController(cycleNumber, n, record, now);
        ++recordsWritten;
    }
}

void HostRun::noteMarkedBeyondStorage() {
    if (beyondKind != nullptr) return;
    for (uint32_t n = trackerCount + 1; n <= kMaxStorageRecords; ++n) {
        if (isRecordMarked(side->trackerMask(), n)) {
            beyondKind = "tracker";
            beyondRecord = n;
            return;
        }
    }
    for (uint32_t n = controllerCount + 1; n <= kMaxStorageRecords; ++n) {
        if (isRecordMarked(side->controllerMask(), n)) {
            beyondKind = "controller";
            beyondRecord = n;
            return;
        }
    }
}

// The device's records did not fit when it marked a record the storage does not hold, or
// when a storage was already full of other devices' records and nothing came at all.
std::string HostRun::storagesTooSmall(uint64_t cycles) const {
    const std::string hint = "; give fewer --existing-records, or run fewer devices on them.";
    if (beyondKind != nullptr) {
        const uint32_t held = std::string(beyondKind) == "tracker" ? trackerCount : controllerCount;
        return std::string(
                   "the host's storages are too small for this device's records: it "
                   "marked ") +
               beyondKind + " record " + std::to_string(beyondRecord) + ", but the " + beyondKind +
               " storage holds " + std::to_string(held) + " records" + hint;
    }
    const bool trackersFull = options.trackersBefore == kMaxStorageRecords;
    const bool controllersFull = options.controllersBefore == kMaxStorageRecords;
    if (recordsWritten == 0 && (trackersFull || controllersFull)) {
        return std::string("the host's storages are too small for this device's records: the ") +
               (trackersFull && controllersFull ? "tracker and the controller storage were"
                : trackersFull                  ? "tracker storage was"
                                                : "controller storage was") +
               " full of other devices' records before init, and the device delivered no "
               "record in " +
               std::to_string(cycles) + (cycles == 1 ? " cycle" : " cycles") + hint;
    }
    return std::string();
}

void HostRun::reportHealth(uint64_t now) {
    for (const std::string& line : health.report(trackerRange(), controllerRange(), now)) {
        info("health: " + line);
    }
}

void HostRun::explainFailedInit(const CConfigH& table) {
    const std::vector<CalibrationLine> lines = calibrationLines(table);
    if (lines.empty()) return;
    const std::string folder = executableFolder();
    for (const CalibrationLine& line : lines) {
        const std::string problem = calibrationLibraryProblem(line, folder);
        if (!problem.empty()) error(problem);
    }
    if (options.printer.debugLevel < options.printer.debugThreshold) {
        info(
            "the calibration library's own messages are DEBUG lines: run again with "
            "--debug 1 to see them.");
    }
}

int HostRun::stopAfter(CBase& device, int status) {
    const bool stopped = device.stop();
    info(std::string("stop returned ") + (stopped ? "true." : "false."));
    if (!stopped) {
        error("stop failed; the device's messages above say why.");
        failed("stop");
        if (status == exitSuccess) return exitDeviceFailed;
    }
    return status;
}

}  // namespace

int runHost(const HostOptions& options) {
    HostRun run(options);
    return run.run();
}

void interruptHost() { onInterrupt(); }
