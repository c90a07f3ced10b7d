// trackhost's command line: what each option sets, and what is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trackhost/CommandLine.h"

namespace {

// Feeds literal word lists to parseCommandLine and compares the options it sets, or the exact text
// of its refusal, with what is expected. The helper puts the program name in front, so a test's
// list starts at the first real argument. An empty error stands for an accepted line, which is why
// tests of accepted lines look at error before they trust the options. Refusals are compared as
// whole strings, so rewording a message in the parser means changing it here too. Two further
// tests leave parsing aside and hold the help text to a terminal's width and the README's option
// table to the declared options.
CommandLine parse(std::vector<const char*> words) {
    // The list was taken by value, so the insertion leaves the caller's table of cases untouched.
    // An empty list still gives an argument count of 1, the program name alone.
    words.insert(words.begin(), "trackhost");
    return parseCommandLine(static_cast<int>(words.size()), words.data());
}

// The value of --sim is optional, so the word after it may be a scenario or the configuration. It
// counts as the scenario when another word is left to be the configuration: "--sim unit.scn a.cfg"
// gives both, while "--sim a.cfg" leaves the scenario empty. Options and their values do not count
// as that other word, so "--sim a.cfg --cycles 3" still reads a.cfg as the configuration.
TEST(CommandLine, SimulatorScenarioAndConfigurationInEitherPlace) {
    struct SimCase {
        std::vector<const char*> words;
        bool simulator;
        const char* scenario;
        const char* config;
    };
    // The form with an equals sign ties the scenario to --sim without any look at what follows. A
    // bare "--" ends the options, which lets a configuration's name begin with dashes.
    const SimCase cases[] = {
        {{"a.cfg"}, false, "", "a.cfg"},
        {{"--sim", "a.cfg"}, true, "", "a.cfg"},
        {{"--sim", "a.cfg", "--cycles", "3"}, true, "", "a.cfg"},
        {{"--sim", "unit.scn", "a.cfg"}, true, "unit.scn", "a.cfg"},
        {{"a.cfg", "--sim", "--cycles", "3"}, true, "", "a.cfg"},
        {{"--sim=unit.scn", "a.cfg"}, true, "unit.scn", "a.cfg"},
        {{"--cycles", "3", "--sim", "unit.scn", "a.cfg", "--plain"}, true, "unit.scn", "a.cfg"},
        {{"--", "--odd-name.cfg"}, false, "", "--odd-name.cfg"},
        {{"--sim", "/abs/a.cfg"}, true, "", "/abs/a.cfg"},  // on Windows too: no "/" options
    };
    for (const SimCase& c : cases) {
        const CommandLine line = parse(c.words);
        // The second word tells the cases apart better, since several start with --sim. A case of
        // one word has no index 1 and falls back to its first.
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
        // A refused line ends the whole test here, because the options compared below mean nothing
        // once there is an error.
        ASSERT_EQ(line.error, "");
        EXPECT_EQ(line.options.simulator, c.simulator);
        EXPECT_EQ(line.options.scenario, c.scenario);
        EXPECT_EQ(line.options.configPath, c.config);
    }
}

// Mixes values written after a space with values written after an equals sign, so both spellings
// are covered in one line. The zero for --progress-every is a legal value, unlike a zero for
// --cycles, which is refused.
TEST(CommandLine, ValuesOfEveryOption) {
    const CommandLine line = parse({"--plugin",
                                    "my/plugin.so",
                                    "--cycles=20",
                                    "--seconds",
                                    "2.5",
                                    "--format",
                                    "jsonl",
                                    "--output",
                                    "run.jsonl",
                                    "--progress-every",
                                    "0",
                                    "--health-every=1",
                                    "--debug",
                                    "3",
                                    "--debug-threshold",
                                    "5",
                                    "--no-date",
                                    "--no-thread-id",
                                    "--existing-records",
                                    "2,1",
                                    "x.cfg"});
    ASSERT_EQ(line.error, "");
    const HostOptions& o = line.options;
    EXPECT_EQ(o.pluginPath, "my/plugin.so");
    EXPECT_EQ(o.cycles, 20u);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.format, RecordFormat::jsonl);
    EXPECT_EQ(o.outputPath, "run.jsonl");
    EXPECT_DOUBLE_EQ(o.progressEvery, 0.0);
    EXPECT_DOUBLE_EQ(o.healthEvery, 1.0);
    EXPECT_EQ(o.printer.debugLevel, 3);
    EXPECT_EQ(o.printer.debugThreshold, 5);
    EXPECT_FALSE(o.printer.showDate);
    // Time was not switched off, so it must stay on between the two flags that were. This catches
    // a flag that clears more than its own setting.
    EXPECT_TRUE(o.printer.showTime);
    EXPECT_FALSE(o.printer.showThreadId);
    // The pair "2,1" is split in order: the first count goes to the trackers, the second to the
    // controllers.
    EXPECT_EQ(o.trackersBefore, 2u);
    EXPECT_EQ(o.controllersBefore, 1u);
    EXPECT_FALSE(o.usesSimulator());
}

// --check alone turns the simulator on although --sim is absent, and --no-sim takes that back. The
// choice is therefore read through usesSimulator(), not from the simulator field.
TEST(CommandLine, CheckUsesTheSimulatorUnlessToldOtherwise) {
    EXPECT_TRUE(parse({"--check", "a.cfg"}).options.usesSimulator());
    EXPECT_FALSE(parse({"--check", "--no-sim", "a.cfg"}).options.usesSimulator());
    const CommandLine plain = parse({"--plain", "a.cfg"});
    // Joined by "or" inside one expectation, the three flags must all be false for it to hold;
    // --plain does the work of several separate switches.
    EXPECT_FALSE(plain.options.printer.showDate || plain.options.printer.showTime ||
                 plain.options.printer.showThreadId);
}

TEST(CommandLine, RefusesWithAReason) {
    // Pairs of words and the full message. Numbers must be used up to their last character, so
    // "3x" is refused, and 99999999999999999999 gets a message of its own because it exceeds the
    // largest 64-bit count. Some refusals go by an option's presence and not its value:
    // "--format=none" is refused beside --check although it asks for no records. A switch that
    // takes no value is reported as unknown when given one, as in "--check=yes".
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{}, "no configuration file given; see trackhost --help."},
        {{"a.cfg", "b.cfg"},
         "one configuration file at a time, but \"a.cfg\" and \"b.cfg\" were given."},
        {{"--cycles", "0", "a.cfg"}, "--cycles needs a number of cycles, 1 or more."},
        {{"--cycles", "-3", "a.cfg"}, "--cycles needs a number of cycles, 1 or more."},
        {{"--cycles", "3x", "a.cfg"}, "--cycles needs a number of cycles, 1 or more."},
        {{"a.cfg", "--cycles"}, "--cycles needs a number of cycles, 1 or more."},
        {{"--seconds", "inf", "a.cfg"}, "--seconds needs a duration in seconds, such as 5 or 0.5."},
        {{"--cycles", "99999999999999999999", "a.cfg"},
         "--cycles 99999999999999999999 is too large; the most is 18446744073709551615."},
        {{"--format", "xml", "a.cfg"},
         "--format needs one of live, table, csv, tsv, jsonl or none."},
        {{"--sim", "x.scn", "a.cfg", "b.cfg"},
         "one configuration file at a time, but \"a.cfg\" and \"b.cfg\" were given."},
        {{"--check", "--output", "run.csv", "a.cfg"},
         "--check writes no records; leave out --output."},
        {{"--existing-records", "33,0", "a.cfg"},
         "--existing-records needs two counts from 0 to 32, such as 2,1."},
        {{"--existing-records", "2", "a.cfg"},
         "--existing-records needs two counts from 0 to 32, such as 2,1."},
        {{"--debug", "high", "a.cfg"},
         "--debug needs a debug level, such as 1 (0 turns DEBUG lines off)."},
        {{"--check", "--cycles", "2", "a.cfg"},
         "--check runs init, configure, 5 data cycles of its own and stop; leave out --cycles "
         "and --seconds."},
        {{"--check", "--format", "csv", "a.cfg"}, "--check writes no records; leave out --format."},
        {{"--format=none", "--check", "a.cfg"}, "--check writes no records; leave out --format."},
        {{"--sim", "--no-sim", "a.cfg"}, "--sim and --no-sim contradict each other."},
        {{"--check=yes", "a.cfg"}, "unknown option \"--check=yes\"; see trackhost --help."},
        {{"--frobnicate", "a.cfg"}, "unknown option \"--frobnicate\"; see trackhost --help."},
        {{"--frobnicate=2", "a.cfg"}, "unknown option \"--frobnicate=2\"; see trackhost --help."},
        {{"-x", "a.cfg"}, "unknown option \"-x\"; see trackhost --help."},
        {{"--replay", "r.isdrec", "--sim", "a.cfg"},
         "--replay is --sim with a recording; give one of them."},
        {{"--sim", "--replay", "r.isdrec", "a.cfg"},
         "--replay is --sim with a recording; give one of them."},
        {{"--salvage", "--sim", "r.isdrec", "a.cfg"},
         "--salvage reads what is left of a damaged recording; give it with --replay."},
        {{"--inspect", "r.isdrec", "a.cfg"},
         "--inspect reads the recording alone; leave out the configuration file \"a.cfg\"."},
        {{"--inspect", "r.isdrec", "--replay", "r.isdrec"},
         "--inspect describes a recording without running anything; leave out --sim, --replay, "
         "--record and --check."},
        {{"--inspect"}, "--inspect needs the path of a recording."},
        {{"a.cfg", "--plugin"}, "--plugin needs the path of a plug-in library."},
        {{"--output=", "a.cfg"}, "--output needs the path of a file for the records."},
    };
    for (const auto& [words, expected] : cases) {
        SCOPED_TRACE(expected);
        // A mismatch is recorded and the loop goes on, so one run shows every message that has
        // drifted.
        EXPECT_EQ(parse(words).error, expected);
    }
}

// A recording's path lands in the same scenario field that --sim fills; the replay flag is what
// tells the two apart. --salvage is accepted here because --replay stands beside it.
TEST(CommandLine, ReplaySalvageAndInspect) {
    const CommandLine salvaged = parse({"--replay", "r.isdrec", "--salvage", "a.cfg"});
    ASSERT_EQ(salvaged.error, "");
    EXPECT_TRUE(salvaged.options.replay);
    EXPECT_TRUE(salvaged.options.salvage);
    EXPECT_EQ(salvaged.options.scenario, "r.isdrec");
    // --sim with a recording reads it as a scenario would; only --replay demands one.
    const CommandLine simulated = parse({"--sim", "r.isdrec", "a.cfg"});
    EXPECT_FALSE(simulated.options.replay);
    // The one accepted form without a configuration file apart from help: --inspect needs just the
    // recording, and a configuration given with it is refused.
    const CommandLine inspected = parse({"--inspect", "r.isdrec"});
    ASSERT_EQ(inspected.error, "");
    EXPECT_EQ(inspected.options.inspectPath, "r.isdrec");
}

TEST(CommandLine, HelpWinsOverEverythingElse) {
    const CommandLine line = parse({"--help"});
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.error, "");
    EXPECT_NE(helpText().find("Usage: trackhost [OPTIONS] CONFIG"), std::string::npos);
    // -h is the short form, also beside words that would be refused.
    for (const std::vector<const char*>& words :
         {std::vector<const char*>{"-h"}, std::vector<const char*>{"a.cfg", "-h", "b.cfg"}}) {
        // The second list names two configuration files, which would be refused without -h.
        const CommandLine shortForm = parse(words);
        EXPECT_TRUE(shortForm.help);
        EXPECT_EQ(shortForm.error, "");
        // a.cfg stands before -h and yet leaves no trace, so a request for help hands back no
        // half-filled options.
        EXPECT_EQ(shortForm.options.configPath, "");
    }
}

TEST(CommandLine, EveryLineOfTheHelpFitsATerminal) {
    // The examples at its end are commands to copy whole; everything above them is wrapped.
    const std::string help = helpText();
    // If the heading were absent, find would give npos and substr would keep the whole text, so
    // the examples would be measured as well.
    std::istringstream lines(help.substr(0, help.find("\nExamples")));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The backticked forms in the first column of the README's option table, in its order.
std::vector<std::string> readmeOptionForms() {
    // A file that cannot be opened makes the loop below end at once and the result empty, which
    // the calling test reports with the path.
    std::ifstream file(HOST_README_PATH);
    std::vector<std::string> forms;
    bool inOptions = false;
    for (std::string line; std::getline(file, line);) {
        // A second-level heading switches the section on or off. Deeper headings such as "### " do
        // not match the prefix, so they leave the state as it is.
        if (line.rfind("## ", 0) == 0) inOptions = line == "## Options";
        // Rows whose first cell starts with a backtick are kept; this passes over the table's
        // header and its dashed separator.
        if (!inOptions || line.rfind("| `", 0) != 0) continue;
        std::string cell;
        // Copies the first cell, starting after "| " and stopping at the first pipe without a
        // backslash before it. Index 2 is the opening backtick, so looking one character back
        // stays inside the line.
        for (size_t i = 2; i < line.size() && !(line[i] == '|' && line[i - 1] != '\\'); ++i) {
            // Drops the backslash of an escaped pipe. For "a\|b" the backslash is skipped, the
            // pipe after it does not end the cell, and "a|b" results, as the help would spell it.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') continue;
            cell += line[i];
        }
        // Walks the backticks in pairs, looking for the next opening one after the current closing
        // one. In "`-h`, `--help`" the first pair is at 0 and 3, and the search goes on from 4 to
        // find the next at 6.
        for (size_t open = cell.find('`'); open != std::string::npos;
             open = cell.find('`', cell.find('`', open + 1) + 1)) {
            const size_t close = cell.find('`', open + 1);
            // Without this exit an unpaired backtick would never end the loop: the step expression
            // would add 1 to npos, wrap to 0 and start again at the front of the cell.
            if (close == std::string::npos) break;
            forms.push_back(cell.substr(open + 1, close - open - 1));
        }
    }
    return forms;
}

TEST(CommandLine, ReadmeTableNamesEveryDeclaredOption) {
    // An option declared without its row, a row of an option that is gone, or a value
    // named differently in the two: the README and the help have drifted apart.
    const std::vector<std::string> readme = readmeOptionForms();
    // Checked first so that an unreadable file or a renamed section is reported as such, not as a
    // long list of differences.
    ASSERT_FALSE(readme.empty()) << "no option table in " << HOST_README_PATH;
    // Comparing the vectors whole makes order and repetition count too: an option moved in one
    // place has to move in the other.
    EXPECT_EQ(readme, optionForms());
}

TEST(CommandLine, SurveyOptionsAndTheirRefusals) {
    // With --survey the last --sim is followed by a single free word, which therefore becomes the
    // configuration and not a scenario.
    const CommandLine line =
        parse({"--survey", "room.txt", "--survey-station=2", "--survey-report", "r.json",
               "--survey-correction", "c.txt", "--survey-samples", "20", "--survey-still", "0.5",
               "--survey-fit", "poly3", "--survey-frame", "joint", "--sim", "room.cfg"});
    ASSERT_EQ(line.error, "");
    const SurveySettings& survey = line.options.survey;
    EXPECT_EQ(survey.pointsPath, "room.txt");
    EXPECT_EQ(survey.station, 2u);
    EXPECT_EQ(survey.reportPath, "r.json");
    EXPECT_EQ(survey.correctionPath, "c.txt");
    EXPECT_EQ(survey.samplesPerTake, 20u);
    EXPECT_DOUBLE_EQ(survey.stillInches, 0.5);
    EXPECT_EQ(survey.fit, "poly3");
    EXPECT_EQ(survey.frame, SurveyFrame::joint);
    EXPECT_EQ(line.options.configPath, "room.cfg");
    // Pins the defaults that a survey gets when it names nothing but its points.
    const CommandLine defaults = parse({"--survey", "room.txt", "room.cfg"});
    EXPECT_EQ(defaults.options.survey.station, 1u);
    EXPECT_EQ(defaults.options.survey.samplesPerTake, 100u);
    EXPECT_EQ(defaults.options.survey.fit, "auto");
    EXPECT_EQ(defaults.options.survey.frame, SurveyFrame::rigid);
    // The rigid frame goes with the grid fit even when it is spelled out; the refusals below
    // reject the joint frame with the same fit.
    EXPECT_EQ(parse({"--survey", "p", "--survey-frame=rigid", "--survey-fit", "grid", "a.cfg"})
                  .options.survey.frame,
              SurveyFrame::rigid);

    struct Refused {
        std::vector<const char*> words;
        const char* error;
    };
    // The first cases sit just outside a range or differ from a valid word in one letter: station
    // 9 of 8, 1 sample where 2 is the least, "Joint" with a capital. The rest are valid options in
    // combinations that contradict each other, or survey options without --survey.
    const Refused cases[] = {
        {{"--survey-station", "9", "--survey", "p", "a.cfg"},
         "--survey-station needs a station, 1 to 8."},
        {{"--survey-samples", "1", "--survey", "p", "a.cfg"},
         "--survey-samples needs a number of cycles from 2 to 100000."},
        {{"--survey-still", "0", "--survey", "p", "a.cfg"},
         "--survey-still needs a distance in inches above 0, such as 0.25."},
        {{"--survey-fit", "poly5", "--survey", "p", "a.cfg"},
         "--survey-fit needs one of auto, poly2, poly3, poly4 or grid."},
        {{"--survey-frame", "Joint", "--survey", "p", "a.cfg"},
         "--survey-frame needs rigid or joint."},
        {{"--survey-frame", "joint", "a.cfg"},
         "--survey-frame belongs to a survey; give --survey POINTS as well."},
        {{"--survey", "p", "--survey-frame", "joint", "--survey-fit", "grid", "a.cfg"},
         "--survey-frame joint fits the frame together with a polynomial, and the grid follows "
         "the rigid frame: give --survey-fit auto, poly2, poly3 or poly4 with it, or leave out "
         "--survey-frame joint."},
        {{"--survey-report", "r.json", "a.cfg"},
         "--survey-report belongs to a survey; give --survey POINTS as well."},
        {{"--survey", "p", "--check", "a.cfg"},
         "--survey and --check are two runs; give one of them."},
        {{"--survey", "p", "--cycles", "3", "a.cfg"},
         "--survey runs until its points are taken; leave out --cycles and --seconds."},
        {{"--survey", "p", "--format", "csv", "a.cfg"},
         "--survey shows no records; leave out --output and --format."},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse(c.words).error, c.error);
    }
}

// formatGiven records whether the user chose a format at all, so a caller can tell an explicit
// live or table from a format nobody asked for. Both spellings of the option must set it.
TEST(CommandLine, FormatGivenOrLeftToTheTerminal) {
    const CommandLine left = parse({"a.cfg"});
    EXPECT_FALSE(left.options.formatGiven);
    const CommandLine live = parse({"--format", "live", "a.cfg"});
    EXPECT_TRUE(live.options.formatGiven);
    EXPECT_EQ(live.options.format, RecordFormat::live);
    const CommandLine table = parse({"--format=table", "a.cfg"});
    EXPECT_TRUE(table.options.formatGiven);
    EXPECT_EQ(table.options.format, RecordFormat::table);
}

}  // namespace
