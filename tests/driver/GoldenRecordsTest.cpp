// Golden records: a matrix of option tables times simulated units, each driven through a
// few hundred data cycles, with every record word the cycles wrote and both change masks
// compared against the files kept under tests/driver/golden/. They pin the records down bit
// for bit, so that a rework of the cycle can show it changed nothing.
//
// To regenerate the files after an intended change of the records, run this test with
// TRACK_WRITE_GOLDEN=1 in the environment (see tests/driver/golden/README.md), and give the
// reason in the commit.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

using testhost::splitLines;

constexpr int kCycles = 300;

// The host's storages as the test last saw them, to print only the words a cycle changed.
struct SeenRecords {
    TraData tracker[kMaxStorageRecords];
    ConData controller[kMaxStorageRecords];
};

struct Word {
    const char* name;
    int64_t value;
};

// The words of a tracker record, time stamps and clock left out.
std::vector<Word> trackerWords(const TraData& r) {
    return {{"id", word(r.id)},
            {"reserved1", word(r.reserved1)},
            {"reserved4", word(r.reserved4)},
            {"x", word(r.x)},
            {"y", word(r.y)},
            {"z", word(r.z)},
            {"azim", word(r.azim)},
            {"elev", word(r.elev)},
            {"roll", word(r.roll)}};
}

// The words of a controller record, time stamps and clock left out. The button bytes are
// one value, as they lie in memory (byte 0 first); buttonBytes is a machine-order word.
std::vector<Word> controllerWords(const ConData& r) {
    std::vector<Word> words = {{"id", word(r.id)},
                               {"reserved1", word(r.reserved1)},
                               {"reserved4", word(r.reserved4)},
                               {"valuatorCount", word(r.valuatorCount)},
                               {"buttonCount", word(r.buttonCount)},
                               {"valuatorOffset", word(r.valuatorOffset)},
                               {"buttonOffset", word(r.buttonOffset)}};
    static const char* const kValuatorNames[kMaxValuators] = {
        "v1",  "v2",  "v3",  "v4",  "v5",  "v6",  "v7",  "v8",  "v9",  "v10", "v11",
        "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22",
        "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31", "v32"};
    for (uint32_t k = 0; k < kMaxValuators; ++k) {
        words.push_back({kValuatorNames[k], word(r.valuators[k])});
    }
    const int64_t buttons = (int64_t{r.buttons[0]} << 24) | (int64_t{r.buttons[1]} << 16) |
                            (int64_t{r.buttons[2]} << 8) | int64_t{r.buttons[3]};
    words.push_back({"buttons", buttons});
    words.push_back({"buttonBytes", int64_t{r.buttonBytes}});
    return words;
}

// One line "  <kind><n> name=value ..." of the words that differ from before, if any.
void printChanges(std::ostream& out, char kind, uint32_t n, const std::vector<Word>& before,
                  const std::vector<Word>& now) {
    std::ostringstream changes;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].value == before[i].value) continue;
        changes << ' ' << now[i].name << '=';
        if (std::strcmp(now[i].name, "buttons") == 0) {
            changes << std::hex << std::setw(8) << std::setfill('0') << now[i].value << std::dec;
        } else {
            changes << now[i].value;
        }
    }
    if (!changes.str().empty()) out << "  " << kind << n << changes.str() << '\n';
}

std::string maskText(uint32_t mask) {
    std::ostringstream text;
    for (int byte : maskBytes(mask)) {
        text << std::hex << std::setw(2) << std::setfill('0') << byte;
    }
    return text.str();
}

struct Scenario {
    const char* name;
    const char* text;
};

// Units whose stations move, press and sweep, stand still or deliver only now and then.
const Scenario kScenarios[] = {
    {"wand",
     "type 1\nmodel 3\nstations 4\nactive 1 2 3\n"
     "pose 1 0.0 0.0 1.7 0 0 0\n"
     "pose 2 0.3 0.4 1.2 0 -20 0\nmotion 2 80 0.30 0.20 0.15 60 20 15\nwand 2\n"
     "pose 3 -0.5 0.1 0.9 170 -80 179\nmotion 3 50 0.5 0.5 0.5 20 20 20\n"
     "press 3 1 7 3\npress 3 8 11 5\nanalog 3 300 -5\nevery 3 4\n"},
    {"eight",
     "type 1\nmodel 3\nstations 12\nactive 1 2 3 4 5 6 7 8\n"
     "pose 1 1 2 3 10 20 30\nmotion 1 30 0.1 0.2 0.3 5 5 5\n"
     "pose 2 -1 -2 -3 -170 85 -179\nmotion 2 45 1 1 1 30 10 10\nsweep 2 6\n"
     "buttons 2 1 0 1 0 1 0 1 0\n"
     "pose 3 0.25 0.5 0.75 90 0 -90\nevery 3 7\nwand 3\n"
     "pose 4 2 0 -2 45 45 45\nmotion 4 20 0 0 0 180 90 180\npress 4 2 9 4\npress 4 5 4 1\n"
     "analog 5 -300 400\npress 5 3 13 6\nmotion 5 17 0.01 0.01 0.01 1 1 1\n"
     "pose 6 0.001 0.002 0.003 0.5 0.25 0.125\nmotion 6 23 0 0 0 0 0 0\nanalog 6 128 127\n"
     "fault newdata 7\n"
     "pose 8 3 3 3 -45 -45 -45\nmotion 8 60 2 2 2 90 45 90\nsweep 8 10\nevery 8 2\n"},
    {"still",
     "type 1\nmodel 8\nstations 2\nactive 1 2\n"
     "pose 1 0.1 0.2 0.3 1 2 3\nbuttons 1 1 1 0 0 0 0 0 1\nanalog 1 0 255\n"
     "pose 2 -0.4 0.5 -0.6 -4 5 -6\nmotion 2 40 0.2 0.2 0.2 10 10 10\nevery 2 25\n"},
};

struct Configuration {
    const char* name;
    std::vector<std::string> lines;  // option lines; "@PROBE" stands for the probe's path
    int32_t debugLevel = 0;
    uint32_t storageCount = 0;  // records left in each storage after init (0: as init sized)
};

const std::vector<Configuration>& configurations() {
    static const std::vector<Configuration> table = {
        {"host-axes", {"cavecoord off", "wands 0 1 1 0 0 0 0 0"}},
        {"cave-axes", {"cavecoord on", "wands 0 1 1 0 0 0 0 0"}},
        {"frames",
         {"cavecoord off", "wands 0 1 0 0 0 0 0 0", "transmitteroffset 0 8 0 feet",
          "transmitterrotation 0 1 0 180", "sensoroffset 1 0 0 -12 cm", "sensorrotation 1 1 0 0 10",
          "sensoroffset 2 0 0 -6 inches", "sensortranslation 2 0 0.5 0",
          "sensorrotationmatrix 4 0 1 0 -1 0 0 0 0 1"}},
        {"cave-frames",
         {"wands 0 1 0 0 0 0 0 0", "transmitterrotationmatrix 1 0 0 0 0 1 0 -1 0",
          "sensoroffset 3 1 2 3 inches", "sensorrotation 3 0 0 1 -30",
          "sensortranslation 8 -1 0 0.25"}},
        {"fixed-positions",
         {"cavecoord off", "wands 0 1 1 0 0 0 0 0", "position 1 1.5 0 -3", "position 3 0 6 0",
          "position 8 -2.5 1e-3 7", "transmitteroffset 1 2 3"}},
        {"calibration-shift",
         {"wands 0 1 0 0 0 0 0 0", "calib @PROBE shift", "position 2 1 1 1",
          "sensoroffset 1 0 0 1 feet"}},
        {"calibration-nan",
         {"cavecoord off", "wands 0 1 1 0 0 0 0 0", "calibration @PROBE nan", "position 3 4 5 6",
          "transmitterrotation 0 0 1 45"}},
        {"orders",
         {"wands 0 1 1 1 0 0 0 0", "buttonorder 2 2 1 0 4", "buttonorder 3 8 7 6 5 4 3 2 1",
          "buttonorder 4 0 0 3", "valuatororder 2 2 1", "valuatororder 3 0 1"}},
        {"cubic-scales",
         {"wands 0 1 1 0 1 0 0 1", "valuatorscale 2 [0.5,0,0.5,0] all",
          "valuatorscale 3 [1,-0.5,0.25,0.1] 1", "valuatorscale 3 2 2",
          "valuatorscale 5 [0,0,0,3] all", "valuatorscale 8 -1.5 1"}},
        {"inactive-wands", {"cavecoord off", "wands 0 0 0 1 1 1 1 1"}},
        {"saturated-and-hex",
         {"cavecoord off", "wands 0 1 1 0 0 0 0 0", "position 1 0x10 -0x1p3 1e2",
          "valuatorscale 2 [1e30,0,0,0] all", "valuatorscale 3 0x2 1",
          "sensortranslation 2 30000 -30000 0", "transmitteroffset 0 0 -25000 feet"}},
        {"debug-short-storage", {"wands 0 1 1 0 0 0 0 0"}, 1, 1},
    };
    return table;
}

struct GoldenCase {
    size_t configuration;
    size_t scenario;
};

std::string caseName(const GoldenCase& c) {
    std::string name =
        std::string(configurations()[c.configuration].name) + "_" + kScenarios[c.scenario].name;
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
}

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<GoldenCase> allCases() {
    std::vector<GoldenCase> cases;
    for (size_t c = 0; c < configurations().size(); ++c) {
        for (size_t s = 0; s < std::size(kScenarios); ++s) cases.push_back({c, s});
    }
    return cases;
}

std::string goldenPath(const GoldenCase& c) {
    return std::string(TRACK_GOLDEN_DIR) + "/" + configurations()[c.configuration].name + "." +
           kScenarios[c.scenario].name + ".txt";
}

std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GoldenRecordsTest : public DriverTest, public ::testing::WithParamInterface<GoldenCase> {
protected:
    // The whole run as text: the options, then per cycle its result, both masks, the words
    // that changed in any record of either storage, and every line the cycle printed.
    std::string run() {
        const Configuration& configuration = configurations()[GetParam().configuration];
        const Scenario& scenario = kScenarios[GetParam().scenario];
        std::ostringstream out;
        out << "# options:";
        for (std::string line : configuration.lines) {
            const size_t probe = line.find("@PROBE");
            out << " \"" << line << '"';
            if (probe != std::string::npos) line.replace(probe, 6, calibProbePath());
            config.add(line);
        }
        out << "\n# debug level " << configuration.debugLevel << ", storage count "
            << configuration.storageCount << ", unit \"" << scenario.name << "\"\n";

        useUnit(scenario.text);
        hostPrinter.debugLevel = configuration.debugLevel;
        if (createAndInit() != 1) {
            ADD_FAILURE() << "init failed:\n" << testing::PrintToString(output);
            return out.str();
        }
        EXPECT_TRUE(messages("ERROR").empty()) << testing::PrintToString(output);
        if (configuration.storageCount != 0) {
            host.trackers.setCount(configuration.storageCount);
            host.controllers.setCount(configuration.storageCount);
        }

        SeenRecords seen;
        for (int cycleNumber = 1; cycleNumber <= kCycles; ++cycleNumber) {
            const int32_t result = cycle();
            out << "cycle " << cycleNumber << " result " << result << " masks "
                << maskText(host.masks[0]) << ' ' << maskText(host.masks[1]) << '\n';
            for (uint32_t n = 1; n <= kMaxStorageRecords; ++n) {
                printChanges(out, 'T', n, trackerWords(seen.tracker[n - 1]),
                             trackerWords(traRecord(n)));
                printChanges(out, 'C', n, controllerWords(seen.controller[n - 1]),
                             controllerWords(conRecord(n)));
                seen.tracker[n - 1] = traRecord(n);
                seen.controller[n - 1] = conRecord(n);
            }
            for (const std::string& line : output) out << "  | " << line << '\n';
        }
        return out.str();
    }
};

TEST_P(GoldenRecordsTest, RecordsAndMasksAreTheKeptOnes) {
    const std::string path = goldenPath(GetParam());
    const std::string text = run();
    if (std::getenv("TRACK_WRITE_GOLDEN") != nullptr) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        ASSERT_TRUE(file.good()) << "could not write " << path;
        std::cout << "written: " << path << '\n';
        return;
    }
    const std::vector<std::string> expected = fileLines(path);
    ASSERT_FALSE(expected.empty()) << "no golden file " << path;
    const std::vector<std::string> actual = splitLines(text);
    // The first line that differs, with the cycle it belongs to, says what changed.
    size_t cycleLine = 0;
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i].compare(0, 6, "cycle ") == 0) cycleLine = i;
        ASSERT_EQ(actual[i], expected[i])
            << path << " line " << (i + 1) << ", in \"" << actual[cycleLine] << '"';
    }
    EXPECT_EQ(actual.size(), expected.size()) << path;
}

INSTANTIATE_TEST_SUITE_P(Matrix, GoldenRecordsTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return caseName(info.param);
                         });

}  // namespace
}  // namespace drivertest
