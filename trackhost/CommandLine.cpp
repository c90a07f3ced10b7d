#include "trackhost/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

enum class CountRead { good, notACount, tooLarge };

CountRead readCountOrSay(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return CountRead::notACount;
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0') return CountRead::notACount;
    if (errno == ERANGE) return CountRead::tooLarge;
    if (errno != 0) return CountRead::notACount;
    value = number;
    return CountRead::good;
}

bool readCount(const std::string& text, uint64_t& value) {
    return readCountOrSay(text, value) == CountRead::good;
}

bool readSeconds(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number) || number < 0) return false;
    value = number;
    return true;
}

bool readInteger(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<int32_t>(number);
    return true;
}

// "T,C": records of the host's own in the tracker and the controller storage.
bool readRecordPair(const std::string& text, uint32_t& trackers, uint32_t& controllers) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    uint64_t first = 0;
    uint64_t second = 0;
    if (!readCount(text.substr(0, comma), first) || !readCount(text.substr(comma + 1), second) ||
        first > 32 || second > 32) {
        return false;
    }
    trackers = static_cast<uint32_t>(first);
    controllers = static_cast<uint32_t>(second);
    return true;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    HostOptions& options = result.options;
    std::vector<std::string> positional;
    size_t positionalAfterSim = SIZE_MAX;  // index in positional of the word right after --sim
    bool replay = false;                   // --replay was given

    auto refuse = [&result](const std::string& why) {
        result.error = why;
        return result;
    };

    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word != "-h" && (word.size() < 2 || word.compare(0, 2, "--") != 0 || word == "--")) {
            if (word == "--") {
                for (++i; i < argc; ++i) positional.push_back(argv[i]);
                break;
            }
            positional.push_back(word);
            continue;
        }
        std::string value;
        bool hasValue = false;
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
            hasValue = true;
        }
        // Takes the option's value from "--name=value" or from the next word.
        auto needValue = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        auto noValue = [&]() { return !hasValue; };

        std::string text;
        if (word == "--help" || word == "-h") {
            result.help = true;
        } else if (word == "--sim") {
            if (replay) return refuse("--replay is --sim with a recording; give one of them.");
            options.simulator = true;
            if (hasValue) {
                options.scenario = value;
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                positionalAfterSim = positional.size();
            }
        } else if (word == "--replay") {
            if (!needValue(options.scenario) || options.scenario.empty()) {
                return refuse("--replay needs the path of a recording.");
            }
            if (options.simulator)
                return refuse("--replay is --sim with a recording; give one of them.");
            options.simulator = true;
            replay = true;
        } else if (word == "--record") {
            if (!needValue(options.recordPath) || options.recordPath.empty()) {
                return refuse("--record needs the path of the recording file to write.");
            }
        } else if (word == "--no-sim" && noValue()) {
            options.noSimulator = true;
        } else if (word == "--check" && noValue()) {
            options.check = true;
        } else if (word == "--plain" && noValue()) {
            options.printer.showDate = options.printer.showTime = options.printer.showThreadId =
                false;
        } else if (word == "--no-date" && noValue()) {
            options.printer.showDate = false;
        } else if (word == "--no-time" && noValue()) {
            options.printer.showTime = false;
        } else if (word == "--no-thread-id" && noValue()) {
            options.printer.showThreadId = false;
        } else if (word == "--plugin") {
            if (!needValue(options.pluginPath) || options.pluginPath.empty()) {
                return refuse("--plugin needs the path of a plug-in library.");
            }
        } else if (word == "--cycles") {
            const bool given = needValue(text);
            const CountRead read =
                given ? readCountOrSay(text, options.cycles) : CountRead::notACount;
            if (read == CountRead::tooLarge) {
                return refuse("--cycles " + text + " is too large; the most is " +
                              std::to_string(UINT64_MAX) + ".");
            }
            if (read != CountRead::good || options.cycles == 0) {
                return refuse("--cycles needs a number of cycles, 1 or more.");
            }
        } else if (word == "--seconds") {
            if (!needValue(text) || !readSeconds(text, options.seconds) || options.seconds <= 0) {
                return refuse("--seconds needs a duration in seconds, such as 5 or 0.5.");
            }
        } else if (word == "--format") {
            if (!needValue(text) || !parseRecordFormat(text, options.format)) {
                return refuse("--format needs one of live, table, csv, jsonl or none.");
            }
            options.formatGiven = true;
        } else if (word == "--output") {
            if (!needValue(options.outputPath) || options.outputPath.empty()) {
                return refuse("--output needs the path of a file for the records.");
            }
        } else if (word == "--progress-every") {
            if (!needValue(text) || !readSeconds(text, options.progressEvery)) {
                return refuse("--progress-every needs a number of seconds (0 turns it off).");
            }
        } else if (word == "--health-every") {
            if (!needValue(text) || !readSeconds(text, options.healthEvery)) {
                return refuse("--health-every needs a number of seconds (0: at the end only).");
            }
        } else if (word == "--debug") {
            if (!needValue(text) || !readInteger(text, options.printer.debugLevel)) {
                return refuse("--debug needs a debug level, such as 1 (0 turns DEBUG lines off).");
            }
        } else if (word == "--debug-threshold") {
            if (!needValue(text) || !readInteger(text, options.printer.debugThreshold)) {
                return refuse("--debug-threshold needs a whole number.");
            }
        } else if (word == "--view") {
            // The word after --view is its address only when it reads as one.
            options.view.enabled = true;
            if (hasValue) {
                if (!parseViewAddress(value, options.view)) {
                    return refuse(
                        "--view needs a port, or an address and a port, such as 8090 "
                        "or 127.0.0.1:8090.");
                }
            } else if (i + 1 < argc && parseViewAddress(argv[i + 1], options.view)) {
                ++i;
            }
        } else if (word == "--view-room") {
            if (!needValue(text) || !parseViewRoom(text, options.view)) {
                return refuse(
                    "--view-room needs the room's width, height and depth in feet, "
                    "such as 10,8,10.");
            }
        } else if (word == "--view-up") {
            if (!needValue(text) || !parseViewUp(text, options.view)) {
                return refuse(
                    "--view-up needs an axis of the host's frame with its sign, such as +y or "
                    "-z.");
            }
        } else if (word == "--view-host") {
            if (!needValue(text) || !parseViewHost(text, options.view)) {
                return refuse("--view-host needs a host name, such as tracking-pc.lab.");
            }
        } else if (word == "--existing-records") {
            if (!needValue(text) ||
                !readRecordPair(text, options.trackersBefore, options.controllersBefore)) {
                return refuse("--existing-records needs two counts from 0 to 32, such as 2,1.");
            }
        } else {
            return refuse("unknown option \"" + std::string(argv[i]) + "\"; see trackhost --help.");
        }
    }
    if (result.help) return result;

    // "--sim SCENARIO CONFIG": the word after --sim is the scenario only when a
    // configuration file follows it.
    if (positional.size() == 2 && positionalAfterSim == 0) {
        options.scenario = positional[0];
        positional.erase(positional.begin());
    }
    if (positional.empty()) return refuse("no configuration file given; see trackhost --help.");
    if (positional.size() > 1) {
        return refuse("one configuration file at a time, but \"" + positional[0] + "\" and \"" +
                      positional[1] + "\" were given.");
    }
    options.configPath = positional[0];
    if (options.noSimulator && options.simulator) {
        return refuse("--sim and --no-sim contradict each other.");
    }
    if (options.view.roomGiven && !options.view.enabled) {
        return refuse("--view-room draws the room in the view; give --view as well.");
    }
    if (options.view.upGiven && !options.view.enabled) {
        return refuse("--view-up turns the view's picture; give --view as well.");
    }
    if (!options.view.hosts.empty() && !options.view.enabled) {
        return refuse("--view-host is a name the view answers to; give --view as well.");
    }
    if (options.check && options.view.enabled) {
        return refuse("--check only checks the configuration; leave out --view.");
    }
    if (options.check && (options.cycles > 0 || options.seconds > 0)) {
        return refuse("--check runs no cycles; leave out --cycles and --seconds.");
    }
    if (options.check && !options.outputPath.empty()) {
        return refuse("--check writes no records; leave out --output.");
    }
    return result;
}

std::string helpText() {
    return R"(Usage: trackhost [OPTIONS] CONFIG

Loads a device plug-in the way a motion-tracking host does, hands it the
configuration file CONFIG, and shows what it delivers: its summary, its reports,
and the tracker and controller records that change in every data cycle. Use it to
try a configuration on the bench before you put it into a production host.

CONFIG is a text file: the device name on the first line, then one option per
line, "keyword arg ...". Blank lines and lines starting with # are skipped, a
vector such as [0, 0, 1, 0.5] is one argument, "double quotes" keep blanks in an
argument. The device's messages quote the file's own line numbers.

Where the data comes from:
  --sim [SCENARIO]     use the tracking-unit simulator from the sim folder beside
                       trackhost instead of real hardware; SCENARIO is a scenario
                       file or a recording (default: the simulator's default unit)
  --replay FILE        replay a recording made with --record or the recorder: the
                       same as --sim FILE
  (no --sim)           the plug-in loads the vendor's library (libisense.so or
                       isense.dll) through the system's search order, as in a host

  --record FILE        put the recorder from the recorder folder beside trackhost
                       in front of the vendor library the run uses (the real one
                       or, with --sim, the simulator) and record every call into
                       FILE (docs/recording.md)

What to run:
  --check              check the configuration: with the simulator, init,
                       configure, a few data cycles and stop, good (exit 0) only
                       when the device delivered every one of its records and no
                       ERROR line was printed; with
                       --no-sim only init and stop on the real unit
  --no-sim             with --check: check against the vendor's library
  --cycles N           stop after N data cycles
  --seconds S          stop after S seconds of data cycles
                       (without either: run until Ctrl+C, or until the reader
                       of standard output closes it)
  --plugin PATH        the device plug-in to load (default: the vadizav library
                       beside trackhost); any library exporting createDev and
                       deleteDev will do

What to show:
  --format FORMAT      records as live lines updated in place (the default on a
                       terminal), a table (the default otherwise), csv, jsonl or
                       none; with csv and jsonl on standard output every message
                       goes to standard error, so the records can be redirected
  --output FILE        write the records to FILE; messages stay on the screen
  --progress-every S   with --output: a progress line every S seconds (default 5,
                       0 turns it off)
  --health-every S     a health line per record every S seconds (changes, rate,
                       longest time without a change); always printed at the end
  --debug LEVEL        the printer's debug level: 1 shows the DEBUG lines of
                       every part of the device, 0 (default) none
  --debug-threshold N  the printer's debug threshold (default 1)
  --plain              no date, time or thread id in front of messages
  --no-date, --no-time, --no-thread-id
                       leave out one of them
  -h, --help           this text

Live view:
  --view [ADDRESS:]PORT
                       also serve a live 3D view of the records to a browser:
                       open http://127.0.0.1:PORT/ (default port 8090). Listens
                       on 127.0.0.1 unless ADDRESS is given (0.0.0.0: every
                       address, reachable from the network)
  --view-room W,H,D    draw the room's walls, W wide, H high and D deep in feet,
                       with the floor's centre at the origin
  --view-up AXIS       the host frame's axis drawn up, with its sign: +y
                       (default; CAVE axes and the shipped examples), -z, +x ...
  --view-host NAME     a further name the view answers to (it answers only to
                       this machine's names and addresses, against DNS
                       rebinding); may be given more than once

Host set-up:
  --existing-records T,C
                       the host's storages already hold T tracker and C
                       controller records of other devices; the device's own
                       records follow them

Exit status: 0 success (also when Ctrl+C or a closed reader ends the data
cycles); 1 a device operation failed, or the device's records did not fit or did
not come (the message names it); 2 the command line is wrong, or the records
cannot be written; 3 the configuration file or the scenario is refused; 4 the
plug-in or the simulator cannot be loaded; 130 interrupted before the data cycles.

Examples (from the installed folder):
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --cycles 20
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --view --format none --seconds 20
  trackhost --check --sim examples/scenarios/icube2-head.txt examples/icube2-head.cfg
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --seconds 2 --format csv --output run.csv
  trackhost --record session.isdrec --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --seconds 2
  trackhost --replay session.isdrec examples/is900-cave-wand.cfg --cycles 300
)";
}
