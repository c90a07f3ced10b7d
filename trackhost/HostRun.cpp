#include "trackhost/HostRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "frame/CMessageH.h"
#include "platform/Platform.h"
#include "platform/TextHelpers.h"
#include "trackhost/CalibrationLibraryCheck.h"
#include "trackhost/ConfigFileReader.h"
#include "trackhost/ErrorLineWatch.h"
#include "trackhost/HostConfig.h"
#include "trackhost/HostSide.h"
#include "trackhost/LibraryFile.h"
#include "trackhost/LiveView.h"
#include "trackhost/PluginLibrary.h"
#include "trackhost/RecordHealth.h"
#include "trackhost/RecordOutput.h"
#include "trackhost/RecordWriter.h"
#include "trackhost/SurveyRun.h"
#include "trackhost/VendorSelection.h"
#include "trackhost/view/HostView.h"

#ifndef TRACK_PLUGIN_FILE_NAME
#error "The build defines TRACK_PLUGIN_FILE_NAME, the default plug-in's file name."
#endif

namespace {

// Whether a recording's refusal is damage past its header, which a salvage can read around.
bool isDamage(const std::string& refusal) {
    return refusal.find("the frame") != std::string::npos ||
           refusal.find("of the frame:") != std::string::npos ||
           refusal.find("without its end entry") != std::string::npos ||
           refusal.find("frames after the recording's end") != std::string::npos;
}

// Shared by the interrupt handler and the run, which may be on different threads. There is one
// flag for the whole process, so two runs at the same time would end together.
std::atomic<bool> interrupted{false};

// Said at once, from the handler: the device's step may go on for a long time (the reset
// in configure waits 20 s), and nothing can cut it short.
constexpr const char* kInterruptNotice =
    "trackhost: INFO: interrupted: the run ends after the device's current step, which can "
    "take up to 20 s (a reset of the unit), then trackhost stops the device.\n";

void onInterrupt() {
    // exchange returns the old value, so the notice appears once per run however often Ctrl+C is
    // pressed.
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

// A file the run reads or loads, which --output and --record must never name.
struct UsedFile {
    std::string what;  // "the configuration", "the plug-in", ...
    std::string path;
    const char* use;  // "reads" or "loads"
};

bool sameFile(const std::string& a, const std::string& b) {
    platform::FileIdentity first;
    platform::FileIdentity second;
    return platform::fileIdentity(a, first) && platform::fileIdentity(b, second) && first == second;
}

// For two files that need not exist yet: the same path once "." and ".." and the links
// of the folders that exist are resolved.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code first;
    std::error_code second;
    const std::filesystem::path left = std::filesystem::weakly_canonical(a, first);
    const std::filesystem::path right = std::filesystem::weakly_canonical(b, second);
    return !first && !second && left == right;
}

// What every printer puts between its name and an error's text.
constexpr const char* kErrorLabel = ": ERROR: ";

// The configuration line numbers that the device's ERROR lines name ("... at line 7").
std::vector<uint32_t> linesNamed(const std::vector<std::string>& errors) {
    std::vector<uint32_t> numbers;
    for (const std::string& text : errors) {
        const size_t error = text.find(kErrorLabel);
        if (error == std::string::npos) continue;
        for (size_t at = text.find("line ", error); at != std::string::npos;
             at = text.find("line ", at + 5)) {
            const size_t digits = at + 5;
            size_t end = digits;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end == digits || end - digits > 6) continue;
            const auto number =
                static_cast<uint32_t>(std::stoul(text.substr(digits, end - digits)));
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
                numbers.push_back(number);
            }
        }
    }
    return numbers;
}

// What the host's storage prints when the device asks it for more records than it holds.
constexpr const char* kStorageRefusal = "CDataStorage: The new number is too big.";
// The labels of the device summary's lines of the stations: active (a tracker) and with a
// wand (a controller), each followed by " n:ON" or " n:OFF" for stations 1 to 8.
constexpr const char* kSensorsLabel = "SENSOR(S)             :";
constexpr const char* kControllersLabel = "CONTROLLER(S)         :";

// The stations that a summary's line marks ON; none when lines hold no line of label.
std::vector<uint32_t> stationsOn(const std::vector<std::string>& lines, const char* label) {
    std::vector<uint32_t> on;
    for (const std::string& line : lines) {
        const size_t at = line.find(label);
        if (at == std::string::npos) continue;
        on.clear();  // the last summary counts
        const std::string flags = line.substr(at + std::string(label).size());
        for (uint32_t n = 1; n <= 8; ++n) {
            if (flags.find(" " + std::to_string(n) + ":ON") != std::string::npos) on.push_back(n);
        }
    }
    return on;
}

// What configure's result means for this device.
std::string configureMeaning(int32_t result) {
    if (result == 1) return " (a wand is enabled; without one it returns 2)";
    if (result == 2) return " (no wand is enabled; with wands it returns 1)";
    return std::string();
}

class HostRun {
public:
    // Keeps a reference to the options, which must therefore outlive this object.
    explicit HostRun(const HostOptions& options)
        : options(options), say(options.printer.makePrinter("trackhost")) {}

    int run();

private:
    // The run from the host's side on: storages, plug-in, vendor library, device.
    int runPlugin(const std::string& pluginPath, const std::string& simPath,
                  const std::string& recorderPath);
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
    // The files the run reads or loads, found as the run will find them.
    std::vector<UsedFile> usedFiles(const std::string& pluginPath, const std::string& simPath,
                                    const std::string& recorderPath) const;
    // False, with the reason said, when --output or --record names a file the run reads or
    // loads, or each other, or --record's folder takes no new file.
    bool outputsLeaveInputsAlone(const std::vector<UsedFile>& used) const;
    bool openRecords();
    void writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now);
    void noteMarkedBeyondStorage();
    void reportHealth(uint64_t now);
    std::string storagesTooSmall(uint64_t cycles) const;
    void explainFailedInit(const CConfigH& config);
    // After a check's init failed: the configuration's lines again, against a simulated
    // unit that answers on every port with every station active, each pass without the
    // lines refused before, so that one check names every line that would be refused.
    void checkTheOtherLines();
    // Starts the live view of --view; false when it cannot (the message says why).
    bool startView(const std::string& device);
    // Says in the view that the run is over, with the step that failed, and stops the view.
    void endView(int status);
    // The step that failed, for the view's banner; the first failure counts.
    void failed(const char* step) {
        if (failedStep == nullptr) failedStep = step;
    }

    // Records are numbered from 1 and the host's own come first. With 2 records before init and 5
    // after it, the device's range is 3 to 5; if init added none, the first number lies above the
    // last and the range is empty.
    RecordHealth::Range trackerRange() const { return {options.trackersBefore + 1, trackerCount}; }
    RecordHealth::Range controllerRange() const {
        return {options.controllersBefore + 1, controllerCount};
    }
    bool live() const { return format == RecordFormat::live; }

    // trackhost's messages; during the cycles of the live screen above its block.
    void info(const std::string& text) const {
        aboveLiveView();
        say.info(text.c_str());
    }
    void error(const std::string& text) const {
        aboveLiveView();
        say.error(text.c_str());
    }
    void warning(const std::string& text) const {
        aboveLiveView();
        say.warning(text.c_str());
    }
    void aboveLiveView() const {
        if (liveView) liveView->clear();
    }

    const HostOptions& options;
    CMessageH say;  // trackhost's own messages
    RecordFormat format = RecordFormat::table;
    std::unique_ptr<HostConfig> config;
    std::unique_ptr<HostSide> side;
    RecordOutput records;
    std::unique_ptr<LiveView> liveView;
    std::unique_ptr<HostView> view;     // --view: the records in a browser
    std::unique_ptr<SurveyRun> survey;  // --survey: the room survey instead of the cycles
    RecordHealth health;
    uint32_t trackerCount = 0;
    uint32_t controllerCount = 0;
    uint64_t recordsWritten = 0;
    std::string checkVerdict;     // what a check says when it finds nothing wrong
    bool storageRefused = false;  // a storage refused the device's records at init
    // The plug-in while runPlugin runs it (a check's second look creates devices of it too);
    // unloaded as runPlugin returns, after the vendor libraries it selected.
    std::unique_ptr<PluginLibrary> plugin;
    const VendorSelection* simulator = nullptr;  // the simulator, when the run uses it
    // ERROR lines of the device's init, kept for a check's second look.
    std::vector<std::string> initErrors;
    // A record the device marked beyond what the storage holds: kind and number.
    const char* beyondKind = nullptr;
    uint32_t beyondRecord = 0;
    const char* failedStep = nullptr;  // such as "init"; none while all went well
};

int HostRun::run() {
    interrupted.store(false);
    platform::onInterrupt(onInterrupt);

    ConfigReadResult read = readConfigFile(options.configPath);
    if (!read.config && interrupted.load()) {
        // Ctrl+C while the open waited (a FIFO no writer has opened yet) cuts it short.
        info("interrupted while the configuration was being read.");
        return exitInterrupted;
    }
    if (!read.config) {
        const std::string where =
            options.configPath +
            (read.errorLine > 0 ? ":" + std::to_string(read.errorLine) : std::string());
        error(where + ": " + read.error);
        return exitFileRefused;
    }
    config = std::move(read.config);
    if (options.survey.enabled()) {
        survey = std::make_unique<SurveyRun>(options, say);
        const int prepared = survey->prepare(config);
        if (prepared != exitSuccess) return prepared;
    }

    format = options.check || survey ? RecordFormat::none : options.format;
    if (!options.check && !survey && !options.formatGiven && options.outputPath.empty() &&
        platform::isTerminal(stdout)) {
        format = RecordFormat::live;
    }
    if (format == RecordFormat::live && !platform::enableTerminalControl(stdout)) {
        format = RecordFormat::table;  // a terminal that cannot redraw lines in place
    }
    int columns = 0;
    int rows = 0;
    if (format == RecordFormat::live && platform::terminalSize(stdout, columns, rows) &&
        !LiveView::fits(columns, rows)) {
        info("the terminal (" + std::to_string(columns) + " x " + std::to_string(rows) +
             ") is too small for the live screen, which needs " +
             std::to_string(LiveView::kMinColumns) + " x " + std::to_string(LiveView::kMinRows) +
             "; the records are shown as a table.");
        format = RecordFormat::table;
    }
    const std::string folder = executableFolder();
    const char separator = platform::pathSeparator();
    const std::string pluginPath =
        options.pluginPath.empty() ? folder + TRACK_PLUGIN_FILE_NAME : options.pluginPath;
    const std::string simPath = folder + "sim" + separator + VendorSelection::fileName();
    const std::string recorderPath = folder + "recorder" + separator + VendorSelection::fileName();
    // Before anything is opened or loaded: the records and the recording never overwrite
    // what the run reads, and a path that cannot be written must not wait for init and
    // configure.
    if (!outputsLeaveInputsAlone(usedFiles(pluginPath, simPath, recorderPath))) return exitUsage;
    if (!options.check && !openRecords()) return exitUsage;
    if (options.view.enabled && !startView(config->content().deviceName)) return exitUsage;
    const int status = runPlugin(pluginPath, simPath, recorderPath);
    plugin.reset();
    endView(status);
    return status;
}

int HostRun::runPlugin(const std::string& pluginPath, const std::string& simPath,
                       const std::string& recorderPath) {
    side = std::make_unique<HostSide>(config->content().deviceName, options.printer);
    if (!side->ready()) {
        error("the storages' mutexes cannot be created: " + platform::lastErrorText());
        failed("the host's storages");
        return exitDeviceFailed;
    }
    side->trackers.reserve(options.trackersBefore);
    side->controllers.reserve(options.controllersBefore);

    std::string problem;
    plugin = PluginLibrary::load(pluginPath, problem);
    if (!plugin) {
        error("the plug-in cannot be loaded: " + problem);
        failed("loading the plug-in");
        return exitLoadFailed;
    }
    info("plug-in: " + pluginPath);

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
            realPath = VendorSelection::searchOrderPath();
            if (realPath.empty()) {
                error(std::string("the vendor library ") + VendorSelection::fileName() +
                      " is not found through the system's search order, so there is nothing "
                      "to record; try --sim for the simulator.");
                failed("loading the recorder");
                return exitLoadFailed;
            }
            if (sameFile(options.recordPath, realPath)) {
                error("--record " + options.recordPath + " is the vendor library \"" + realPath +
                      "\" that the recorder loads; name another file for the recording.");
                return exitUsage;
            }
        }
        // A relative path is the user's, from the folder trackhost runs in; the recorder
        // would take it from its own folder.
        std::error_code noPath;
        const std::filesystem::path recordFile =
            std::filesystem::absolute(options.recordPath, noPath);
        recorder = VendorSelection::recorder(
            recorderPath, realPath, noPath ? options.recordPath : recordFile.string(), problem);
        if (!recorder) {
            error("the recorder cannot be loaded: " + problem);
            failed("loading the recorder");
            return exitLoadFailed;
        }
        info("recording: " + recorder->description());
    } else if (options.usesSimulator()) {
        bool scenarioRefused = false;
        VendorSelection::Scenario scenario;
        scenario.path = options.scenario;
        scenario.replay = options.replay;
        scenario.salvage = options.salvage;
        vendor = VendorSelection::simulator(simPath, scenario, problem, scenarioRefused);
        if (!vendor && scenarioRefused && options.replay && !options.salvage && isDamage(problem)) {
            problem += "; --salvage replays what reads back of it";
        }
        if (!vendor) {
            error((scenarioRefused ? "the scenario is refused: "
                                   : "the simulator cannot be loaded: ") +
                  problem);
            failed(scenarioRefused ? "reading the scenario" : "loading the simulator");
            return scenarioRefused ? exitFileRefused : exitLoadFailed;
        }
        info("vendor library: " + vendor->description());
        simulator = vendor.get();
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
         " axis up" + (options.view.upGiven ? "" : " (choose another with --view-up AXIS)") + ".");
    if (!view->messagesProblem().empty()) warning(view->messagesProblem() + ".");
    if (view->facesNetwork()) warning(view->networkWarning());
    return true;
}

std::vector<UsedFile> HostRun::usedFiles(const std::string& pluginPath, const std::string& simPath,
                                         const std::string& recorderPath) const {
    std::vector<UsedFile> used = {{"the configuration", options.configPath, "reads"},
                                  {"the plug-in", pluginPath, "loads"}};
    if (!options.scenario.empty()) used.push_back({"the scenario", options.scenario, "reads"});
    if (options.usesSimulator()) used.push_back({"the simulator", simPath, "loads"});
    if (!options.recordPath.empty()) used.push_back({"the recorder", recorderPath, "loads"});
    // Found as the device finds them: a path as it is, a bare name beside trackhost (one
    // that only the system's search order finds is an installed library elsewhere).
    const std::string folder = executableFolder();
    for (const CalibrationLine& line : calibrationLines(config->content())) {
        if (line.library.empty()) continue;
        const bool hasPath = line.library.find_first_of("/\\") != std::string::npos;
        used.push_back({"the calibration library of line " + std::to_string(line.lineNumber),
                        hasPath ? line.library : folder + line.library, "loads"});
    }
    return used;
}

bool HostRun::outputsLeaveInputsAlone(const std::vector<UsedFile>& used) const {
    struct Output {
        const char* option;
        const std::string& path;
        const char* what;  // what to name another file for
    };
    const Output outputs[] = {{"--output", options.outputPath, "the records"},
                              {"--record", options.recordPath, "the recording"}};
    for (const Output& output : outputs) {
        if (output.path.empty()) continue;
        for (const UsedFile& input : used) {
            if (!sameFile(output.path, input.path)) continue;
            error(std::string(output.option) + " " + output.path + " is " + input.what + " \"" +
                  input.path + "\" that trackhost " + input.use + "; name another file for " +
                  output.what + ".");
            return false;
        }
    }
    if (!options.outputPath.empty() && !options.recordPath.empty() &&
        (sameFile(options.outputPath, options.recordPath) ||
         samePath(options.outputPath, options.recordPath))) {
        error("--output and --record name the same file \"" + options.recordPath +
              "\"; the records and the recording each need a file of their own.");
        return false;
    }
    if (!options.recordPath.empty()) {
        std::string reason;
        if (!platform::canCreateFileIn(platform::folderOf(options.recordPath), reason)) {
            error("the recording cannot be written to \"" + options.recordPath + "\": " + reason +
                  ".");
            return false;
        }
    }
    return true;
}

bool HostRun::openRecords() {
    std::string problem;
    if (options.outputPath.empty()) {
        // Formats for files and programs keep the records alone on standard output.
        const bool separate = recordFormatRow(format).messagesToStandardError;
        if (!records.openStandardOutput(separate, problem)) {
            error(problem);
            return false;
        }
        if (live()) {
            liveView = std::make_unique<LiveView>(records.stream(), [](int& columns, int& rows) {
                return platform::terminalSize(stdout, columns, rows);
            });
        }
        return true;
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
    watch.keepLinesHolding({kSensorsLabel, kControllersLabel});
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
    // A wand on a station the unit does not report active gets a controller record that
    // never carries the wand's data.
    const std::vector<std::string> summary = watch.keptLines();
    const std::vector<uint32_t> active = stationsOn(summary, kSensorsLabel);
    uint32_t warnings = 0;
    for (const uint32_t station : stationsOn(summary, kControllersLabel)) {
        if (std::find(active.begin(), active.end(), station) != active.end()) continue;
        warning("station " + std::to_string(station) +
                " has a wand in the configuration, but the unit does not report it active: its "
                "controller record carries no data of a wand; is the wand on another station?");
        ++warnings;
    }
    if (warnings > 0) {
        const std::string good = "the configuration is good";
        info(good + ", with warnings" + checkVerdict.substr(good.size()) +
             " See the warnings above.");
        return exitSuccess;
    }
    info(checkVerdict);
    return exitSuccess;
}

int HostRun::runSteps(CBase& device) {
    // The survey reads the device's summary; its watch of standard output is the outer one.
    if (survey) survey->watchSummary();
    // Other devices' records before the device's: a storage with too little room left
    // refuses the device's count, and says so only in its message.
    // A check keeps init's ERROR lines too, for a second look when init fails.
    ErrorLineWatch initWatch;
    const bool watchInit =
        options.check || options.trackersBefore > 0 || options.controllersBefore > 0;
    if (watchInit) {
        initWatch.keepLinesHolding({kStorageRefusal, kErrorLabel});
        initWatch.start();
    }
    const int32_t initResult = device.init(side->initInfo());
    if (watchInit) {
        initWatch.finish();
        for (const std::string& line : initWatch.keptLines()) {
            if (line.find(kStorageRefusal) != std::string::npos) storageRefused = true;
            initErrors.push_back(line);
        }
    }
    if (survey) survey->endSummary();
    info("init returned " + std::to_string(initResult) + ".");
    if (initResult != 1) {
        error("init failed; the device's messages above say why.");
        failed("init");
        explainFailedInit(config->content());
        if (options.check) checkTheOtherLines();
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
    if (survey) {
        return stopAfter(device, survey->run(
                                     device, *side, [] { return interrupted.load(); },
                                     view ? &view->board() : nullptr));
    }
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
        if (liveView) {
            // The interrupt's notice went below the block, out of reach of its redrawing.
            if (interrupted.load()) liveView->startBelow();
            liveView->show(health, trackerRange(), controllerRange(), now);
        }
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
            // Standard output takes nothing more (a full disk, /dev/full): what follows is
            // said where the user still sees it.
            if (!toFile) {
                platform::pointStandardOutputAtError();
                std::clearerr(stdout);
                std::cout.clear();
            }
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
    if (liveView) {
        liveView->finish(health, trackerRange(), controllerRange(), end);
        liveView.reset();  // the last drawing stays; the lines that follow go below it
    }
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

// Passes on each record that is marked as changed in this cycle and can be read from its storage.
// The loops begin at 1, not at the device's first number, so marked records of the host's own are
// written too, although the health report leaves them out.
void HostRun::writeChangedRecords(uint64_t cycleNumber, RecordWriter& writer, uint64_t now) {
    for (uint32_t n = 1; n <= trackerCount; ++n) {
        TraData record;
        if (!isRecordMarked(side->trackerMask(), n) || !side->trackers.read(n, record)) continue;
        writer.writeTracker(cycleNumber, n, record);
        if (liveView) liveView->noteTracker(cycleNumber, n, record);
        health.noteUpdate(RecordHealth::tracker, n, now);
        if (view) view->board().publishTracker(cycleNumber, n, record, now);
        // Stands for "delivered": it goes up whatever the format, even where the writer itself
        // writes nothing.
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
    // The first find is enough for the message, so later cycles skip the search.
    if (beyondKind != nullptr) return;
    // Marks can be set up to kMaxStorageRecords, whatever the storage holds. With 4 trackers held,
    // a mark on number 5 is the first that shows a record without a place.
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
    if (storageRefused) {
        const std::string which = trackersFull && !controllersFull   ? "the tracker storage"
                                  : controllersFull && !trackersFull ? "the controller storage"
                                                                     : "a storage";
        return "the host's storages are too small for this device's records: " + which +
               " had no room left for them at init (" + std::to_string(options.trackersBefore) +
               " tracker and " + std::to_string(options.controllersBefore) +
               " controller records of other devices), so they are missing" + hint;
    }
    return std::string();
}

void HostRun::reportHealth(uint64_t now) {
    for (const std::string& line : health.report(trackerRange(), controllerRange(), now)) {
        info("health: " + line);
    }
}

// Adds to the device's own messages after a failed init: it tests the library of each calibration
// line in the table and reports those with a problem. A table without such lines gets no extra
// message.
void HostRun::explainFailedInit(const CConfigH& table) {
    const std::vector<CalibrationLine> lines = calibrationLines(table);
    if (lines.empty()) return;
    const std::string folder = executableFolder();
    for (const CalibrationLine& line : lines) {
        const std::string problem = calibrationLibraryProblem(line, folder);
        if (!problem.empty()) error(problem);
    }
    // The hint is given only when the debug settings hide those lines; otherwise the user has
    // already seen them.
    if (options.printer.debugLevel < options.printer.debugThreshold) {
        info(
            "the calibration library's own messages are DEBUG lines: run again with "
            "--debug 1 to see them.");
    }
}

void HostRun::checkTheOtherLines() {
    if (simulator == nullptr) {
        info(
            "against the real unit the check cannot look further than the device's first "
            "failing part; with --sim it runs the lines again against a simulated unit.");
        return;
    }
    // Every port answers (no port line), all eight stations active and tracking.
    const std::string everythingActive = "stations 8\nactive 1 2 3 4 5 6 7 8\n";
    std::string problem;
    if (!simulator->loadScenarioText(everythingActive, problem)) {
        warning("the check cannot look further: the simulator refused its unit: " + problem + ".");
        return;
    }
    const std::string marked =
        config->content().deviceName + std::string(" (every station active)");
    info(
        "the device stops at its first failing part: the check runs the lines again against "
        "a simulated unit that answers on every port with every station active, each time "
        "without the lines refused before; its device's errors and warnings are marked \"" +
        marked + "\".");
    std::vector<uint32_t> refused = linesNamed(initErrors);
    const size_t firstRefused = refused.size();
    // Each pass leaves out at least one more line, so there are at most as many passes
    // as option lines, and a pass that names no new line ends the search.
    const CConfigH& table = config->content();
    bool initWorked = false;
    for (uint32_t pass = 0; pass <= table.optionCount && !initWorked; ++pass) {
        HostConfig lines;
        lines.setDeviceName(table.deviceName);
        for (uint32_t i = 0; i < table.optionCount && i < kMaxConfigOptions; ++i) {
            const ConfigOption& option = table.options[i];
            if (std::find(refused.begin(), refused.end(), option.lineNumber) != refused.end()) {
                continue;
            }
            lines.addOption(option.lineNumber, option.name,
                            std::vector<std::string>(option.args, option.args + option.argCount));
        }
        HostSide again(marked, options.printer);
        if (!again.ready()) return;
        again.trackers.reserve(options.trackersBefore);
        again.controllers.reserve(options.controllersBefore);
        // Only what is wrong: the summary of each pass would bury it.
        ErrorLineWatch watch;
        watch.keepLinesHolding({kErrorLabel, ": WARNING: "});
        watch.passOnlyKeptLines(true);
        watch.start();
        CBase* device = plugin->createDev(lines.table(), again.devicePrinter());
        if (device != nullptr) {
            initWorked = device->init(again.initInfo()) == 1;
            if (initWorked) device->stop();
            plugin->deleteDev(device);
        }
        watch.finish();
        if (device == nullptr) return;
        const size_t before = refused.size();
        for (const uint32_t number : linesNamed(watch.keptLines())) {
            if (std::find(refused.begin(), refused.end(), number) == refused.end()) {
                refused.push_back(number);
            }
        }
        if (refused.size() == before) break;
    }
    const size_t more = refused.size() - firstRefused;
    if (more == 0) {
        info(initWorked ? "no other line would be refused: without the refused lines, init "
                          "works against a unit that answers."
                        : "no other line would be refused, as far as init gets without the "
                          "refused lines.");
        return;
    }
    std::string numbers;
    for (size_t i = firstRefused; i < refused.size(); ++i) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(refused[i]);
    }
    error(std::to_string(more) + (more == 1 ? " more line" : " more lines") +
          " would be refused after the first failure: line" + (more == 1 ? " " : "s ") + numbers +
          " (the messages marked \"" + marked + "\" above say why).");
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

// Blocks until the run is over and returns its exit status. The options need to live only as long
// as this call.
int runHost(const HostOptions& options) {
    HostRun run(options);
    return run.run();
}

// Has the same effect as Ctrl+C: the run ends after the device's current step. A call made before
// runHost is forgotten, because run() clears the flag when it begins.
void interruptHost() { onInterrupt(); }
