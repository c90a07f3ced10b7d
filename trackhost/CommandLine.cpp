#include "trackhost/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "trackhost/HostRun.h"
#include "trackhost/RecordFormats.h"
#include "trackhost/SurveyRun.h"

namespace {

// Thrown by an option's callback while CLI11 parses: the command line is refused with
// what() as its reason.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads an option's value into its place: true when the value is good. A false result
// refuses the command line with the option's message, or with why when the reader sets it.
using ValueReader = std::function<bool(const std::string& text, std::string& why)>;

// tooLarge is kept apart from notACount so that --cycles can name the largest value instead of
// claiming that the word is no number.
enum class CountRead { good, notACount, tooLarge };

CountRead readCount(const std::string& text, uint64_t& value) {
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

// A count of at least least; a number beyond the type says so with the largest there is.
ValueReader count(const char* name, uint64_t& into, uint64_t least) {
    return [name, &into, least](const std::string& text, std::string& why) {
        uint64_t value = 0;
        const CountRead read = readCount(text, value);
        if (read == CountRead::tooLarge) {
            why = std::string(name) + " " + text + " is too large; the most is " +
                  std::to_string(UINT64_MAX) + ".";
        }
        if (read != CountRead::good || value < least) return false;
        into = value;
        return true;
    };
}

// A count from least to most, into a 32-bit place.
ValueReader countWithin(uint32_t& into, uint32_t least, uint32_t most) {
    return [&into, least, most](const std::string& text, std::string&) {
        uint64_t value = 0;
        if (readCount(text, value) != CountRead::good || value < least || value > most) {
            return false;
        }
        into = static_cast<uint32_t>(value);
        return true;
    };
}

// A finite number of seconds, 0 or more; above 0 unless zeroAllowed.
ValueReader seconds(double& into, bool zeroAllowed) {
    return [&into, zeroAllowed](const std::string& text, std::string&) {
        if (text.empty()) return false;
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (*end != '\0' || !std::isfinite(number) || number < 0) return false;
        if (number == 0 && !zeroAllowed) return false;
        into = number;
        return true;
    };
}

ValueReader wholeNumber(int32_t& into) {
    return [&into](const std::string& text, std::string&) {
        if (text.empty()) return false;
        errno = 0;
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
        into = static_cast<int32_t>(number);
        return true;
    };
}

// A path: any text but an empty one.
ValueReader path(std::string& into) {
    return [&into](const std::string& text, std::string&) {
        if (text.empty()) return false;
        into = text;
        return true;
    };
}

// "T,C": records of the host's own in the tracker and the controller storage, 0 to 32 each.
ValueReader recordPair(uint32_t& trackers, uint32_t& controllers) {
    return [&trackers, &controllers](const std::string& text, std::string&) {
        const size_t comma = text.find(',');
        if (comma == std::string::npos) return false;
        uint64_t first = 0;
        uint64_t second = 0;
        if (readCount(text.substr(0, comma), first) != CountRead::good ||
            readCount(text.substr(comma + 1), second) != CountRead::good || first > 32 ||
            second > 32) {
            return false;
        }
        trackers = static_cast<uint32_t>(first);
        controllers = static_cast<uint32_t>(second);
        return true;
    };
}

// The groups of the help, in the order it shows them.
constexpr const char* kSource = "Where the data comes from";
constexpr const char* kRun = "What to run";
constexpr const char* kShow = "What to show";
constexpr const char* kView = "Live view";
constexpr const char* kSurvey = "Room survey";
constexpr const char* kSetUp = "Host set-up";

std::string formatHelp() {
    std::string help = "how the records are shown:";
    std::string toStandardError;
    for (const RecordFormatRow& row : recordFormats()) {
        help += std::string(" ") + row.name + ": " + row.help + ";";
        if (row.messagesToStandardError) {
            toStandardError += (toStandardError.empty() ? "" : ", ") + std::string(row.name);
        }
    }
    const size_t lastComma = toStandardError.rfind(", ");
    if (lastComma != std::string::npos) toStandardError.replace(lastComma, 2, " and ");
    return help + " with " + toStandardError +
           " on standard output every message goes to standard error, so the records can be "
           "redirected";
}

// trackhost's options, each declared once: its names, its value's name, its group and help
// line, and what it does with its value or the message that refuses it. The parser, the
// help and the README's option table (checked by a test) all come from this declaration;
// a new option is one more call in the constructor.
class Declaration {
public:
    explicit Declaration(CommandLine& result);

    // Parses argv into result; a refused command line leaves its reason in result.error.
    void parse(int argc, const char* const* argv);

    const CLI::App& options() const { return app; }

private:
    // An option without a value; "--name=VALUE" is refused as an unknown option.
    void flag(const char* names, const char* group, const char* help, std::function<void()> set);

    // An option with a value, "--name VALUE" or "--name=VALUE"; refusal is its message for
    // a missing or a bad value.
    void value(const char* names, const char* valueName, const char* group, const char* help,
               std::string refusal, ValueReader read);

    // An option with an optional value: "--name=VALUE", or the word right after it when
    // that word reads as its value (readsAsValue) or when another word is the configuration
    // file; given is called first, then read with a value.
    void optionalValue(const char* names, const char* valueName, const char* group,
                       const char* help, std::string refusal, std::function<void()> given,
                       ValueReader read, std::function<bool(const std::string&)> readsAsValue);

    // read, noting that an option of the survey's other than --survey was given.
    ValueReader surveyValue(const char* name, ValueReader read) {
        return [this, name, read = std::move(read)](const std::string& text, std::string& why) {
            surveyDetail = name;
            return read(text, why);
        };
    }

    // Takes the value of an optional-value option that stands right after it, and keeps the
    // other words as the configuration file (decided once all words are known).
    void settleWords();
    void checkCombinations();

    [[noreturn]] static void refuse(const std::string& why) { throw Refusal(why); }
    void readValue(const std::string& name, const std::string& text);

    // An optional-value option given without "=VALUE", at place in CLI11's parse order.
    struct OpenValue {
        const CLI::Option* option;
        size_t place;
    };
    struct ValueHandling {
        std::string refusal;
        ValueReader read;
        std::function<bool(const std::string&)> readsAsValue;
    };

    CommandLine& result;
    HostOptions& o;
    CLI::App app;
    CLI::Option* configOption = nullptr;
    std::vector<std::string> words;                 // the words that are no option or value
    std::map<std::string, ValueHandling> handling;  // by the option's name as CLI11 gives it
    std::vector<OpenValue> openValues;
    const char* surveyDetail = nullptr;  // an option of the survey's other than --survey
};

Declaration::Declaration(CommandLine& commandLine) : result(commandLine), o(commandLine.options) {
    app.set_help_flag();  // declared below, where the help shows it
    app.allow_extras();   // unknown options are refused with trackhost's own message
    // A path such as /dev/zero is a word, not a Windows-style option (CLI11's default there).
    app.allow_windows_style_options(false);

    optionalValue(
        "--sim", "[SCENARIO]", kSource,
        "use the tracking-unit simulator from the sim folder beside trackhost instead of real "
        "hardware; SCENARIO is a scenario file or a recording (default: the simulator's "
        "default unit). Without --sim the plug-in loads the vendor's library (libisense.so or "
        "isense.dll) through the system's search order, as in a host",
        "",
        [this] {
            if (o.replay) refuse("--replay is --sim with a recording; give one of them.");
            o.simulator = true;
        },
        path(o.scenario), [](const std::string&) { return false; });
    value("--replay", "FILE", kSource,
          "replay a recording made with --record or the recorder: the same as --sim FILE",
          "--replay needs the path of a recording.", [this](const std::string& text, std::string&) {
              if (text.empty()) return false;
              if (o.simulator) refuse("--replay is --sim with a recording; give one of them.");
              o.scenario = text;
              o.simulator = true;
              o.replay = true;
              return true;
          });
    flag("--salvage", kSource,
         "with --replay: replay what reads back of a recording that is cut short or damaged, "
         "passing over damage to the next whole frame, and say where it is damaged and how "
         "much was kept",
         [this] { o.salvage = true; });
    value("--inspect", "FILE", kSource,
          "describe a recording without replaying it: its platform, library, start, duration, "
          "units, stations, calls by kind, drops, gaps in the data, parts and damage; takes no "
          "configuration file",
          "--inspect needs the path of a recording.", path(o.inspectPath));
    value("--record", "FILE", kSource,
          "put the recorder from the recorder folder beside trackhost in front of the vendor "
          "library the run uses (the real one or, with --sim, the simulator) and record every "
          "call into FILE (docs/recording.md)",
          "--record needs the path of the recording file to write.", path(o.recordPath));

    flag("--check", kRun,
         "check the configuration: with the simulator, init, configure, a few data cycles and "
         "stop, good (exit 0) only when the device delivered every one of its records and no "
         "ERROR line was printed; with --no-sim only init and stop on the real unit",
         [this] { o.check = true; });
    flag("--no-sim", kRun, "with --check: check against the vendor's library",
         [this] { o.noSimulator = true; });
    value("--cycles", "N", kRun, "stop after N data cycles",
          "--cycles needs a number of cycles, 1 or more.", count("--cycles", o.cycles, 1));
    value("--seconds", "S", kRun,
          "stop after S seconds of data cycles (without either: run until Ctrl+C, or until the "
          "reader of standard output closes it)",
          "--seconds needs a duration in seconds, such as 5 or 0.5.", seconds(o.seconds, false));
    value("--plugin", "PATH", kRun,
          "the device plug-in to load (default: the vadizav library beside trackhost); any "
          "library exporting createDev and deleteDev will do",
          "--plugin needs the path of a plug-in library.", path(o.pluginPath));

    const std::string formats = recordFormatNames("|", "|");
    value("--format", formats.c_str(), kShow, formatHelp().c_str(),
          "--format needs one of " + recordFormatNames(", ", " or ") + ".",
          [this](const std::string& text, std::string&) {
              if (!parseRecordFormat(text, o.format)) return false;
              o.formatGiven = true;
              return true;
          });
    value("--output", "FILE", kShow, "write the records to FILE; messages stay on the screen",
          "--output needs the path of a file for the records.", path(o.outputPath));
    value("--progress-every", "S", kShow,
          "with --output: a progress line every S seconds (default 5, 0 turns it off)",
          "--progress-every needs a number of seconds (0 turns it off).",
          seconds(o.progressEvery, true));
    value("--health-every", "S", kShow,
          "a health line per record every S seconds (changes, rate, longest time without a "
          "change); always printed at the end",
          "--health-every needs a number of seconds (0: at the end only).",
          seconds(o.healthEvery, true));
    value("--debug", "LEVEL", kShow,
          "the printer's debug level: 1 shows the DEBUG lines of every part of the device, 0 "
          "(default) none",
          "--debug needs a debug level, such as 1 (0 turns DEBUG lines off).",
          wholeNumber(o.printer.debugLevel));
    value("--debug-threshold", "N", kShow, "the printer's debug threshold (default 1)",
          "--debug-threshold needs a whole number.", wholeNumber(o.printer.debugThreshold));
    flag("--plain", kShow, "no date, time or thread id in front of messages",
         [this] { o.printer.showDate = o.printer.showTime = o.printer.showThreadId = false; });
    flag("--no-date", kShow, "no date in front of messages",
         [this] { o.printer.showDate = false; });
    flag("--no-time", kShow, "no time in front of messages",
         [this] { o.printer.showTime = false; });
    flag("--no-thread-id", kShow, "no thread id in front of messages",
         [this] { o.printer.showThreadId = false; });
    app.set_help_flag("-h,--help", "this text")->group(kShow);

    optionalValue(
        "--view", "[ADDRESS:]PORT", kView,
        "also serve a live 3D view of the records to a browser: open http://127.0.0.1:PORT/ "
        "(default port 8090). Listens on 127.0.0.1 unless ADDRESS is given (0.0.0.0: every "
        "address, reachable from the network)",
        "--view needs a port, or an address and a port, such as 8090 or 127.0.0.1:8090.",
        [this] { o.view.enabled = true; },
        [this](const std::string& text, std::string&) { return parseViewAddress(text, o.view); },
        [](const std::string& word) {
            ViewSettings probe;
            return parseViewAddress(word, probe);
        });
    value("--view-room", "W,H,D", kView,
          "draw the room's walls, W wide, H high and D deep in feet, with the floor's centre "
          "at the origin",
          "--view-room needs the room's width, height and depth in feet, such as 10,8,10.",
          [this](const std::string& text, std::string&) { return parseViewRoom(text, o.view); });
    value("--view-up", "AXIS", kView,
          "the host frame's axis drawn up, with its sign: +y (default; CAVE axes and the "
          "shipped examples), -z, +x ...",
          "--view-up needs an axis of the host's frame with its sign, such as +y or -z.",
          [this](const std::string& text, std::string&) { return parseViewUp(text, o.view); });
    value("--view-host", "NAME", kView,
          "a further name the view answers to (it answers only to this machine's names and "
          "addresses, against DNS rebinding); may be given more than once",
          "--view-host needs a host name, such as tracking-pc.lab.",
          [this](const std::string& text, std::string&) { return parseViewHost(text, o.view); });

    value("--survey", "POINTS", kSurvey,
          "survey the room instead of running data cycles: take each point of the points file "
          "where the sensor is held (Enter, or the wand's button 1), then print the "
          "transmitter lines and the calibration line that align and correct the device, and "
          "write the correction file (docs/survey.md)",
          "--survey needs the path of the points file.", path(o.survey.pointsPath));
    value("--survey-station", "N", kSurvey,
          "the station whose sensor is carried to the points (default 1)",
          "--survey-station needs a station, 1 to 8.",
          surveyValue("--survey-station", countWithin(o.survey.station, 1, 8)));
    value("--survey-report", "FILE", kSurvey,
          "keep the survey as JSON: the points, every sample, the fits and their figures",
          "--survey-report needs the path of a file for the report.",
          surveyValue("--survey-report", path(o.survey.reportPath)));
    value("--survey-correction", "FILE", kSurvey,
          "where the correction file goes (default: beside the points file, its name with "
          "-correction.txt)",
          "--survey-correction needs the path of a file for the correction.",
          surveyValue("--survey-correction", path(o.survey.correctionPath)));
    value("--survey-samples", "N", kSurvey,
          "the data cycles a point's take averages (default 100, about a second)",
          "--survey-samples needs a number of cycles from 2 to 100000.",
          surveyValue("--survey-samples", countWithin(o.survey.samplesPerTake, 2, 100000)));
    value("--survey-still", "IN", kSurvey,
          "how far, in inches, a take's samples may lie from their mean before the take is "
          "refused as moved (default 0.25)",
          "--survey-still needs a distance in inches above 0, such as 0.25.",
          surveyValue("--survey-still", seconds(o.survey.stillInches, false)));
    value("--survey-fit", "auto|poly2|poly3|poly4|grid", kSurvey,
          "the correction fit to write: a polynomial of order 2, 3 or 4, or the local grid; "
          "auto (default) the simplest whose leave-one-out RMS is within a tenth of the lowest",
          "--survey-fit needs one of auto, poly2, poly3, poly4 or grid.",
          surveyValue("--survey-fit", [this](const std::string& text, std::string&) {
              if (!isFitName(text)) return false;
              o.survey.fit = text;
              return true;
          }));
    value("--survey-frame", "rigid|joint", kSurvey,
          "the frame the transmitter lines give: rigid (default) the best rigid fit of the "
          "points, which the correction then follows; joint the frame fitted together with a "
          "polynomial distortion that vanishes at the transmitter, the unit's own frame, which "
          "needs that correction pasted with it",
          "--survey-frame needs rigid or joint.",
          surveyValue("--survey-frame", [this](const std::string& text, std::string&) {
              if (text == "rigid") {
                  o.survey.frame = SurveyFrame::rigid;
              } else if (text == "joint") {
                  o.survey.frame = SurveyFrame::joint;
              } else {
                  return false;
              }
              return true;
          }));

    value("--existing-records", "T,C", kSetUp,
          "the host's storages already hold T tracker and C controller records of other "
          "devices; the device's own records follow them",
          "--existing-records needs two counts from 0 to 32, such as 2,1.",
          recordPair(o.trackersBefore, o.controllersBefore));

    configOption = app.add_option("CONFIG", words);
}

void Declaration::flag(const char* names, const char* group, const char* help,
                       std::function<void()> set) {
    // CLI11 hands a flag given without a value over as "true".
    app.add_option(
           names,
           [names, set = std::move(set)](const CLI::results_t& results) {
               for (const std::string& given : results) {
                   if (given != "true") {
                       refuse("unknown option \"" + std::string(names) + "=" + given +
                              "\"; see trackhost --help.");
                   }
                   set();
               }
               return true;
           },
           help)
        ->expected(0)
        ->trigger_on_parse()
        ->group(group);
}

void Declaration::value(const char* names, const char* valueName, const char* group,
                        const char* help, std::string refusal, ValueReader read) {
    CLI::Option* option = app.add_option(
        names,
        [this, names](const CLI::results_t& results) {
            for (const std::string& text : results) readValue(names, text);
            return true;
        },
        help);
    option->type_name(valueName)->trigger_on_parse()->group(group);
    handling[option->get_name()] = {std::move(refusal), std::move(read), {}};
}

void Declaration::optionalValue(const char* names, const char* valueName, const char* group,
                                const char* help, std::string refusal, std::function<void()> given,
                                ValueReader read,
                                std::function<bool(const std::string&)> readsAsValue) {
    CLI::Option* option = app.add_option(
        names,
        [this, names, given = std::move(given)](const CLI::results_t& results) {
            for (const std::string& text : results) {
                given();
                if (text == "true") {
                    // The word after it may be its value: settleWords decides.
                    openValues.push_back({app.parse_order().back(), app.parse_order().size()});
                } else {
                    readValue(names, text);
                }
            }
            return true;
        },
        help);
    option->type_name(valueName)->expected(0)->trigger_on_parse()->group(group);
    handling[option->get_name()] = {std::move(refusal), std::move(read), std::move(readsAsValue)};
}

void Declaration::readValue(const std::string& name, const std::string& text) {
    ValueHandling& how = handling.at(name);
    std::string why;
    if (!how.read(text, why)) refuse(why.empty() ? how.refusal : why);
}

void Declaration::parse(int argc, const char* const* argv) {
    // CLI11 takes the next word as the value of "--name=" with nothing after the "=";
    // here that is an empty value, refused as such.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        const auto how = handling.find(word.substr(0, word.size() - 1));
        if (word.size() > 3 && word.back() == '=' && how != handling.end() &&
            !how->second.refusal.empty()) {
            result.error = how->second.refusal;
            return;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const Refusal& refusal) {
        result.error = refusal.what();
        return;
    } catch (const CLI::CallForHelp&) {
        result.help = true;
        return;
    } catch (const CLI::ArgumentMismatch&) {
        // A value option as the last word, without its value.
        const CLI::Option* option = app.get_option_no_throw(argv[argc - 1]);
        const auto how = option == nullptr ? handling.end() : handling.find(option->get_name());
        result.error = how == handling.end() ? "the last option has no value; see trackhost --help."
                                             : how->second.refusal;
        return;
    } catch (const CLI::ParseError& error) {
        result.error = std::string(error.what()) + "; see trackhost --help.";
        return;
    }
    for (const std::string& word : app.remaining()) {
        if (word == "--") continue;  // CLI11 keeps the end of the options among the extras
        result.error = "unknown option \"" + word + "\"; see trackhost --help.";
        return;
    }
    try {
        settleWords();
        checkCombinations();
    } catch (const Refusal& refusal) {
        result.error = refusal.what();
    }
}

void Declaration::settleWords() {
    // The place of each word in CLI11's parse order, where the configuration option
    // stands once for each of them.
    std::vector<size_t> placeOfWord;
    const std::vector<CLI::Option*>& order = app.parse_order();
    for (size_t place = 0; place < order.size(); ++place) {
        if (order[place] == configOption) placeOfWord.push_back(place);
    }
    std::vector<bool> taken(words.size(), false);
    size_t left = words.size();
    for (const OpenValue& open : openValues) {
        for (size_t k = 0; k < words.size(); ++k) {
            if (placeOfWord[k] != open.place || taken[k]) continue;
            const ValueHandling& how = handling.at(open.option->get_name());
            if (left > 1 || how.readsAsValue(words[k])) {
                taken[k] = true;
                --left;
                readValue(open.option->get_name(), words[k]);
            }
        }
    }
    std::vector<std::string> rest;
    for (size_t k = 0; k < words.size(); ++k) {
        if (!taken[k]) rest.push_back(words[k]);
    }
    if (!o.inspectPath.empty()) {
        if (!rest.empty()) {
            refuse("--inspect reads the recording alone; leave out the configuration file \"" +
                   rest[0] + "\".");
        }
        return;
    }
    if (rest.empty()) refuse("no configuration file given; see trackhost --help.");
    if (rest.size() > 1) {
        refuse("one configuration file at a time, but \"" + rest[0] + "\" and \"" + rest[1] +
               "\" were given.");
    }
    o.configPath = rest[0];
}

void Declaration::checkCombinations() {
    if (o.noSimulator && o.simulator) refuse("--sim and --no-sim contradict each other.");
    if (o.salvage && !o.replay) {
        refuse("--salvage reads what is left of a damaged recording; give it with --replay.");
    }
    if (!o.inspectPath.empty() && (o.simulator || !o.recordPath.empty() || o.check)) {
        refuse(
            "--inspect describes a recording without running anything; leave out --sim, "
            "--replay, --record and --check.");
    }
    if (o.view.roomGiven && !o.view.enabled) {
        refuse("--view-room draws the room in the view; give --view as well.");
    }
    if (o.view.upGiven && !o.view.enabled) {
        refuse("--view-up turns the view's picture; give --view as well.");
    }
    if (!o.view.hosts.empty() && !o.view.enabled) {
        refuse("--view-host is a name the view answers to; give --view as well.");
    }
    if (o.check && o.view.enabled) {
        refuse("--check only checks the configuration; leave out --view.");
    }
    if (o.check && (o.cycles > 0 || o.seconds > 0)) {
        refuse("--check runs init, configure, " + std::to_string(kCheckCycles) +
               " data cycles of its own and stop; leave out --cycles and --seconds.");
    }
    if (o.check && !o.outputPath.empty()) refuse("--check writes no records; leave out --output.");
    if (o.check && o.formatGiven) refuse("--check writes no records; leave out --format.");
    if (surveyDetail != nullptr && !o.survey.enabled()) {
        refuse(std::string(surveyDetail) + " belongs to a survey; give --survey POINTS as well.");
    }
    if (o.survey.enabled()) {
        if (o.check) refuse("--survey and --check are two runs; give one of them.");
        if (o.cycles > 0 || o.seconds > 0) {
            refuse("--survey runs until its points are taken; leave out --cycles and --seconds.");
        }
        if (!o.outputPath.empty() || o.formatGiven) {
            refuse("--survey shows no records; leave out --output and --format.");
        }
        if (o.survey.frame == SurveyFrame::joint && o.survey.fit == "grid") {
            refuse(
                "--survey-frame joint fits the frame together with a polynomial, and the grid "
                "follows the rigid frame: give --survey-fit auto, poly2, poly3 or poly4 with it, "
                "or leave out --survey-frame joint.");
        }
    }
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    Declaration(result).parse(argc, argv);
    return result;
}

namespace {

// The usage of an option as the help and the README show it: "-h, --help", "--cycles N".
std::string usageOf(const CLI::Option& option) {
    std::string usage;
    for (const std::string& name : option.get_snames()) usage += "-" + name + ", ";
    for (const std::string& name : option.get_lnames()) usage += "--" + name + ", ";
    usage.resize(usage.size() - 2);
    const std::string valueName = option.get_type_name();
    return valueName.empty() ? usage : usage + " " + valueName;
}

// The options of the help, group by group in the order of their first option.
std::vector<std::pair<std::string, std::vector<const CLI::Option*>>> groupedOptions(
    const CLI::App& app) {
    std::vector<std::pair<std::string, std::vector<const CLI::Option*>>> groups;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) continue;
        const std::string& group = option->get_group();
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&group](const auto& entry) { return entry.first == group; });
        if (found == groups.end()) {
            groups.push_back({group, {}});
            found = groups.end() - 1;
        }
        found->second.push_back(option);
    }
    return groups;
}

// text in lines of at most width characters, each after indent blanks.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
    std::string lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines += std::string(indent, ' ') + line + "\n";
    return lines;
}

constexpr const char* kHelpStart = R"(Usage: trackhost [OPTIONS] CONFIG

Loads a device plug-in the way a motion-tracking host does, hands it the
configuration file CONFIG, and shows what it delivers: its summary, its reports,
and the tracker and controller records that change in every data cycle. Use it
to try a configuration on the bench before you put it into a production host.

CONFIG is a text file: the device name on the first line, then one option per
line, "keyword arg ...". Blank lines and lines starting with # are skipped, a
vector such as [0, 0, 1, 0.5] is one argument, "double quotes" keep blanks in an
argument. The device's messages quote the file's own line numbers.
)";

constexpr const char* kHelpEnd = R"(
Exit status: 0 success (also when Ctrl+C or a closed reader ends the data
cycles); 1 a device operation failed, or the device's records did not fit or did
not come (the message names it); 2 the command line is wrong, or the records
cannot be written; 3 the configuration file or the scenario is refused; 4 the
plug-in or the simulator cannot be loaded; 130 interrupted before the data
cycles.

Examples (from the installed folder):
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --cycles 20
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --view --format none --seconds 20
  trackhost --check --sim examples/scenarios/icube2-head.txt examples/icube2-head.cfg
  trackhost --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --seconds 2 --format csv --output run.csv
  trackhost --record session.isdrec --sim examples/scenarios/is900-cave-wand.txt examples/is900-cave-wand.cfg --seconds 2
  trackhost --replay session.isdrec examples/is900-cave-wand.cfg --cycles 300
)";

}  // namespace

std::string helpText() {
    CommandLine unused;
    const Declaration declaration(unused);
    constexpr size_t kIndent = 2;
    constexpr size_t kColumn = 23;  // where the options' help lines begin
    constexpr size_t kWidth = 80;
    std::string help = kHelpStart;
    for (const auto& [group, options] : groupedOptions(declaration.options())) {
        help += "\n" + group + ":\n";
        for (const CLI::Option* option : options) {
            const std::string usage = std::string(kIndent, ' ') + usageOf(*option);
            const std::string lines = wrapped(option->get_description(), kColumn, kWidth - kColumn);
            if (usage.size() + 1 < kColumn) {
                help += usage;
                help += lines.substr(usage.size());
            } else {
                help += usage;
                help += "\n";
                help += lines;
            }
        }
    }
    return help + kHelpEnd;
}

std::vector<std::string> optionForms() {
    CommandLine unused;
    const Declaration declaration(unused);
    std::vector<std::string> forms;
    for (const auto& entry : groupedOptions(declaration.options())) {
        for (const CLI::Option* option : entry.second) {
            const std::string usage = usageOf(*option);
            // "-h, --help" is two forms; a value goes with the last name.
            size_t start = 0;
            for (size_t comma = usage.find(", "); comma != std::string::npos;
                 comma = usage.find(", ", start)) {
                forms.push_back(usage.substr(start, comma - start));
                start = comma + 2;
            }
            forms.push_back(usage.substr(start));
        }
    }
    return forms;
}
