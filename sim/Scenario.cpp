/*
 * Turns scenario text into a Scenario, one keyword with its arguments per line. parseScenario
 * takes each line through lineProblem, splitWords and applyLine, which writes straight into the
 * scenario and hands the "fault" lines to applyFault. The helpers below them check counts and
 * ranges and throw LineError at the first problem; parseScenario catches it, adds the line number
 * and stops. Lines take effect in file order, so a later line overwrites what an earlier one set
 * in the same field. The files named by "replay" and "survey" are not opened here, just their
 * paths kept.
 */
#include "sim/Scenario.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/PrintableText.h"

namespace isdsim {

// This text has to satisfy the same grammar as a user's file, exact argument counts included. The
// reported station count and the active stations are separate settings: four are reported here
// while two are active.
const char* const kDefaultScenarioText =
    "# The default unit: an IS-900 with four stations; station 1 lies still, station 2 is a\n"
    "# wand that moves, presses buttons and sweeps its analog values.\n"
    "type 1\n"
    "model 3\n"
    "stations 4\n"
    "active 1 2\n"
    "pose 1 0.0 0.0 1.0 0 0 0\n"
    "pose 2 0.3 0.2 1.2 10 -5 0\n"
    "motion 2 400 0.25 0.15 0.10 45 15 10\n"
    "wand 2\n";

// Station 1 starts active, so a text without an "active" line still has one working station.
Scenario::Scenario() { stations[0].active = true; }

namespace {

// Why a line failed; thrown only inside the parser and caught per line.
struct LineError {
    // Holds no line number, since the helpers don't know it; parseScenario puts it in front. It
    // may quote the user's words as typed.
    std::string reason;
};

// The cast to unsigned char matters: std::tolower is undefined for the negative values that bytes
// from 0x80 up have where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits a line into blank-separated words; '#' starts a comment.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // A '#' ends the line even in the middle of a word: "a#b" gives the word "a". A path in a
        // scenario can therefore hold neither blanks nor '#'.
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to push it, so it is added here. A blank or comment line
    // gives an empty list, which parseScenario skips.
    if (!word.empty()) words.push_back(word);
    return words;
}

int32_t toInteger(const std::string& word) {
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The whole word must be used up, so "12x" and "1.5" are refused. Where long has 32 bits, an
    // overflow shows in errno; where it has 64, the comparison with the int32_t limits catches it.
    if (end == word.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN ||
        value > INT32_MAX) {
        throw LineError{"\"" + word + "\" is not an integer"};
    }
    return static_cast<int32_t>(value);
}

int32_t toIntegerAtLeast(const std::string& word, int32_t minimum) {
    const int32_t value = toInteger(word);
    if (value < minimum) {
        throw LineError{"\"" + word + "\" is less than " + std::to_string(minimum)};
    }
    return value;
}

float toNumber(const std::string& word) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The value is stored as a float: one beyond its range would become infinite.
    if (end == word.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max()) {
        throw LineError{"\"" + word + "\" is not a number"};
    }
    return static_cast<float>(value);
}

double toPositive(const std::string& word, const char* what) {
    // The test sees the value after its rounding to float, so "1e-60", which becomes 0, is refused
    // as well. distort divides by the reach that passes through here, so zero must not get by.
    const double value = toNumber(word);
    if (!(value > 0.0)) throw LineError{std::string(what) + " must be above 0"};
    return value;
}

// The row-vector rotation the device builds for an axis and an angle in degrees: the
// right-hand turn about the axis.
void setRotation(RoomScenario& room, const double axis[3], double degrees) {
    // The axis is scaled to length 1, so "0 0 5" means the same as "0 0 1". The matrix below is a
    // rotation only for a unit axis.
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length == 0.0) throw LineError{"the axis of \"unitframe\" must not be zero"};
    const double x = axis[0] / length;
    const double y = axis[1] / length;
    const double z = axis[2] / length;
    const double c = std::cos(degrees * 3.14159265358979323846 / 180.0);
    const double s = std::sin(degrees * 3.14159265358979323846 / 180.0);
    const double t = 1.0 - c;
    // Worked example: axis 0 0 1 and 90 degrees give c = 0, s = 1, t = 1 and the rows (0, 1, 0),
    // (-1, 0, 0), (0, 0, 1). The row vector (1, 0, 0) times this is (0, 1, 0), so x turns to y.
    const double rotation[3][3] = {{c + x * x * t, x * y * t + z * s, x * z * t - y * s},
                                   {x * y * t - z * s, c + y * y * t, y * z * t + x * s},
                                   {x * z * t + y * s, y * z * t - x * s, c + z * z * t}};
    for (int r = 0; r < 3; ++r) {
        // Stored row by row, the layout roomToUnitMetres relies on when it applies the transpose
        // to get from the room back to the unit.
        for (int k = 0; k < 3; ++k) room.rotation[3 * r + k] = rotation[r][k];
    }
}

constexpr double kInchesPerFoot = 12.0;

int32_t toStation(const std::string& word) {
    const int32_t station = toInteger(word);
    if (station < 1 || station > isd::kMaxStations) {
        throw LineError{"station \"" + word + "\" is not 1 to 8"};
    }
    return station;
}

void expectCount(const std::vector<std::string>& words, std::size_t arguments, const char* what) {
    // words[0] is the keyword, so the list must not be empty. Once this has passed, the caller may
    // index words[1] up to words[arguments] without further checks.
    if (words.size() - 1 != arguments) {
        throw LineError{"\"" + words[0] + "\" needs " + std::to_string(arguments) +
                        (arguments == 1 ? " argument (" : " arguments (") + what + "), found " +
                        std::to_string(words.size() - 1)};
    }
}

void expectAtLeast(const std::vector<std::string>& words, std::size_t arguments, const char* what) {
    if (words.size() - 1 < arguments) {
        throw LineError{"\"" + words[0] + "\" needs at least " + std::to_string(arguments) +
                        (arguments == 1 ? " argument (" : " arguments (") + what + ")"};
    }
}

StationScenario& stationOf(Scenario& scenario, const std::string& word) {
    // Users count stations from 1, the array from 0. toStation has refused anything outside 1 to 8
    // before the index is formed.
    return scenario.stations[toStation(word) - 1];
}

// The wand preset: two buttons pressed in turn and both analog values sweeping.
void applyWand(StationScenario& station) {
    // Overwrites buttons 1 and 2 and the sweep period, leaving the other buttons alone. To change
    // part of the preset, put the "press" or "sweep" line after "wand"; before it, its values
    // would be lost.
    station.pressPeriod[0] = 100;
    station.pressLength[0] = 20;
    station.pressPeriod[1] = 150;
    station.pressLength[1] = 30;
    station.sweepPeriod = 256;
}

void applyFault(Scenario& scenario, const std::vector<std::string>& words) {
    // Must come before the subtraction below: with the keyword alone, words.size() - 2 would wrap
    // to a huge unsigned number.
    expectAtLeast(words, 1, "what fails");
    const std::string what = lower(words[1]);
    const std::size_t extra = words.size() - 2;
    // The two flags are set separately and neither clears the other, so a plain line and an
    // "invalid" line for the same call leave both set.
    auto onlyOptionalInvalid = [&](bool& fail, bool& invalid) {
        if (extra == 0) {
            fail = true;
        } else if (extra == 1 && lower(words[2]) == "invalid") {
            invalid = true;
        } else {
            throw LineError{"\"fault " + words[1] + "\" takes nothing or \"invalid\""};
        }
    };
    auto noArguments = [&]() {
        if (extra != 0) throw LineError{"\"fault " + words[1] + "\" takes no arguments"};
    };
    // flag selects which bool of StationScenario to set, so one loop serves several faults: "fault
    // setstation 3" sets failSetConfig in stations[2]. With no stations named, either every
    // station is marked or the line is refused, as allWhenEmpty says.
    auto stationList = [&](bool StationScenario::*flag, bool allWhenEmpty) {
        if (extra == 0) {
            if (!allWhenEmpty) throw LineError{"\"fault " + words[1] + "\" needs stations"};
            for (StationScenario& station : scenario.stations) station.*flag = true;
        }
        for (std::size_t i = 2; i < words.size(); ++i) stationOf(scenario, words[i]).*flag = true;
    };

    if (what == "open") {
        noArguments();
        scenario.failOpen = true;
    } else if (what == "trackerconfig") {
        onlyOptionalInvalid(scenario.failTrackerConfig, scenario.invalidTrackerConfig);
    } else if (what == "hardwareinfo") {
        onlyOptionalInvalid(scenario.failHardwareInfo, scenario.invalidHardwareInfo);
    } else if (what == "getstation") {
        stationList(&StationScenario::failGetConfig, false);
    } else if (what == "setstation") {
        stationList(&StationScenario::failSetConfig, false);
    } else if (what == "script") {
        if (extra == 0) throw LineError{"\"fault script\" needs call numbers"};
        for (std::size_t i = 2; i < words.size(); ++i) {
            // Call numbers count from 1 and add up over several "fault script" lines; duplicates
            // are kept.
            scenario.failScriptCalls.push_back(toIntegerAtLeast(words[i], 1));
        }
    } else if (what == "heading") {
        noArguments();
        scenario.failHeadingReset = true;
    } else if (what == "newdata") {
        stationList(&StationScenario::neverNewData, true);
    } else {
        throw LineError{"unknown fault \"" + words[1] + "\""};
    }
}

void applyLine(Scenario& scenario, const std::vector<std::string>& words) {
    const std::string keyword = lower(words[0]);
    if (keyword == "type") {
        expectCount(words, 1, "tracker type");
        scenario.trackerType = toIntegerAtLeast(words[1], 0);
    } else if (keyword == "model") {
        expectCount(words, 1, "tracker model");
        scenario.trackerModel = toIntegerAtLeast(words[1], 0);
    } else if (keyword == "stations") {
        expectCount(words, 1, "reported station count");
        scenario.stationCount = toIntegerAtLeast(words[1], 0);
    } else if (keyword == "active") {
        expectAtLeast(words, 1, "stations, or none");
        // The line replaces the whole set instead of adding to it: "active 1 2" followed by
        // "active 3" leaves station 3 alone. "none" counts only as the sole argument; next to
        // others it fails as a station number.
        bool active[isd::kMaxStations] = {};
        if (!(words.size() == 2 && lower(words[1]) == "none")) {
            for (std::size_t i = 1; i < words.size(); ++i) active[toStation(words[i]) - 1] = true;
        }
        for (int32_t s = 0; s < isd::kMaxStations; ++s) scenario.stations[s].active = active[s];
    } else if (keyword == "port") {
        expectCount(words, 1, "port number or any");
        // -1 stands for any port. It can't be confused with a typed number, because those must be
        // at least 0.
        scenario.port = lower(words[1]) == "any" ? -1 : toIntegerAtLeast(words[1], 0);
    } else if (keyword == "journal") {
        expectCount(words, 1, "file path without blanks");
        scenario.journalPath = words[1];
    } else if (keyword == "timebase") {
        expectAtLeast(words, 1, "samples, or clock and a rate");
        const std::string base = lower(words[1]);
        if (base == "samples" && words.size() == 2) {
            // A rate of 0 marks the time base as samples, which is why "clock" refuses a rate that
            // is not above 0.
            scenario.clockRate = 0.0;
        } else if (base == "clock" && words.size() == 3) {
            const float rate = toNumber(words[2]);
            if (!(rate > 0.0f)) throw LineError{"the clock rate must be above 0"};
            scenario.clockRate = rate;
        } else {
            throw LineError{"\"timebase\" takes \"samples\" or \"clock\" and samples per second"};
        }
    } else if (keyword == "pose") {
        expectCount(words, 7, "station x y z azimuth elevation roll");
        StationScenario& station = stationOf(scenario, words[1]);
        for (int i = 0; i < 3; ++i) station.position[i] = toNumber(words[2 + i]);
        for (int i = 0; i < 3; ++i) station.angles[i] = toNumber(words[5 + i]);
    } else if (keyword == "motion") {
        expectCount(words, 8, "station period x y z azimuth elevation roll");
        StationScenario& station = stationOf(scenario, words[1]);
        station.motionPeriod = toIntegerAtLeast(words[2], 0);
        for (int i = 0; i < 3; ++i) station.positionAmplitude[i] = toNumber(words[3 + i]);
        for (int i = 0; i < 3; ++i) station.angleAmplitude[i] = toNumber(words[6 + i]);
    } else if (keyword == "every") {
        expectCount(words, 2, "station samples");
        stationOf(scenario, words[1]).every = toIntegerAtLeast(words[2], 1);
    } else if (keyword == "buttons") {
        expectCount(words, 9, "station and eight button states");
        StationScenario& station = stationOf(scenario, words[1]);
        // Any 32-bit integer is accepted as a button state, not just 0 and 1.
        for (int j = 0; j < isd::kButtonCount; ++j) station.buttons[j] = toInteger(words[2 + j]);
    } else if (keyword == "press") {
        expectCount(words, 4, "station button period length");
        StationScenario& station = stationOf(scenario, words[1]);
        const int32_t button = toInteger(words[2]);
        if (button < 1 || button > isd::kButtonCount) {
            throw LineError{"button \"" + words[2] + "\" is not 1 to 8"};
        }
        station.pressPeriod[button - 1] = toIntegerAtLeast(words[3], 1);
        station.pressLength[button - 1] = toIntegerAtLeast(words[4], 0);
    } else if (keyword == "analog") {
        expectCount(words, 3, "station first second");
        StationScenario& station = stationOf(scenario, words[1]);
        for (int k = 0; k < isd::kAnalogCount; ++k) {
            const int32_t value = toInteger(words[2 + k]);
            if (value < INT16_MIN || value > INT16_MAX) {
                throw LineError{"analog value \"" + words[2 + k] + "\" does not fit 16 bits"};
            }
            station.analog[k] = value;
        }
    } else if (keyword == "sweep") {
        expectCount(words, 2, "station period");
        stationOf(scenario, words[1]).sweepPeriod = toIntegerAtLeast(words[2], 2);
    } else if (keyword == "wand") {
        expectCount(words, 1, "station");
        applyWand(stationOf(scenario, words[1]));
    } else if (keyword == "replay") {
        expectAtLeast(words, 1, "recording file, then calls or times, and salvage");
        scenario.replayPath = words[1];
        // Options may come in any order, and the last of "calls" and "times" wins. They are not
        // reset by a second "replay" line, which replaces the path but keeps an earlier "times" or
        // "salvage".
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::string option = lower(words[i]);
            if (option == "calls") {
                scenario.replayByTime = false;
            } else if (option == "times") {
                scenario.replayByTime = true;
            } else if (option == "salvage") {
                scenario.replaySalvage = true;
            } else {
                throw LineError{
                    "\"replay\" takes the recording, then \"calls\" or \"times\", "
                    "and \"salvage\"; found \"" +
                    words[i] + "\""};
            }
        }
    } else if (keyword == "unitframe") {
        expectCount(words, 7, "axis x y z, angle in degrees, offset x y z in feet");
        double axis[3];
        for (int i = 0; i < 3; ++i) axis[i] = toNumber(words[1 + i]);
        setRotation(scenario.room, axis, toNumber(words[4]));
        for (int i = 0; i < 3; ++i) scenario.room.offset[i] = toNumber(words[5 + i]);
    } else if (keyword == "axes") {
        expectCount(words, 1, "cave or unit");
        const std::string axes = lower(words[1]);
        if (axes != "cave" && axes != "unit") {
            throw LineError{"\"axes\" takes \"cave\" or \"unit\", found \"" + words[1] + "\""};
        }
        scenario.room.caveAxes = axes == "cave";
    } else if (keyword == "distortion") {
        expectCount(words, 2, "inches, at feet from the transmitter");
        const double inches = toNumber(words[1]);
        if (inches < 0.0) throw LineError{"the distortion must not be negative"};
        // Given in inches, kept in feet: "distortion 6 10" stores 0.5 feet at a reach of 10 feet.
        // Zero is allowed and makes distort leave positions unchanged.
        scenario.room.distortionFeet = inches / kInchesPerFoot;
        scenario.room.distortionReach = toPositive(words[2], "the distance");
    } else if (keyword == "noise") {
        if (words.size() != 2 && words.size() != 3) {
            throw LineError{"\"noise\" takes inches and an optional seed, found " +
                            std::to_string(words.size() - 1) + " arguments"};
        }
        const double inches = toNumber(words[1]);
        if (inches < 0.0) throw LineError{"the noise must not be negative"};
        scenario.room.noiseFeet = inches / kInchesPerFoot;
        // Without a seed, the one already in the scenario stays, so runs of the same scenario draw
        // the same noise.
        if (words.size() == 3) {
            scenario.room.noiseSeed = static_cast<uint64_t>(toIntegerAtLeast(words[2], 0));
        }
    } else if (keyword == "survey") {
        expectCount(words, 4, "station, points file without blanks, dwell and travel samples");
        SurveyScript& survey = stationOf(scenario, words[1]).survey;
        survey.pointsPath = words[2];
        // Parsing leaves the list empty; the points must be filled in from pointsPath before
        // surveyRoomPosition is called, as it needs at least one.
        survey.points.clear();
        // The dwell holds the press of button 1 (samples 2 and 3) and the samples after it.
        survey.dwell = toIntegerAtLeast(words[3], kSurveyPressEnd);
        // Zero travel is allowed: the station then jumps from point to point. The period that
        // surveyRoomPosition divides by stays above zero because of the minimum dwell.
        survey.travel = toIntegerAtLeast(words[4], 0);
    } else if (keyword == "fault") {
        applyFault(scenario, words);
    } else {
        throw LineError{"unknown keyword \"" + words[0] + "\""};
    }
}

// Editors on Windows may start a UTF-8 file with a byte-order mark.
std::string withoutByteOrderMark(const std::string& text) {
    // Left in place, these three bytes would stick to the first keyword and make it unknown;
    // lineProblem would let them through, as they are not control characters.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    return text.compare(0, byteOrderMark.size(), byteOrderMark) == 0
               ? text.substr(byteOrderMark.size())
               : text;
}

// Why line (without its "\n") is no line of a scenario at all; empty when it is one.
std::string lineProblem(const std::string& line) {
    // getline removes the "\n" but leaves the "\r" of a CR LF file. One at the end is not counted
    // or checked, and splitWords later drops it as a blank; one elsewhere is reported as 0x0D.
    const std::size_t length =
        !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();  // CR LF files
    if (length > kMaxScenarioLineLength) {
        return "the line has " + std::to_string(length) + " characters; a line may have at most " +
               std::to_string(kMaxScenarioLineLength) + ".";
    }
    for (std::size_t i = 0; i < length; ++i) {
        // As unsigned char, bytes from 0x80 up pass, so UTF-8 text in comments and paths is
        // accepted. As negative chars they would fall below 0x20 and be refused.
        const auto code = static_cast<unsigned char>(line[i]);
        if ((code < 0x20 && code != '\t') || code == 0x7F) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code));
            return std::string("the line holds the control character ") + hex +
                   "; is this a text file?";
        }
    }
    return std::string();
}

}  // namespace

// Checks just the form of the lines, not their keywords, and leaves error untouched on success.
// The message needs no printableText, since lineProblem gives control characters as hex and quotes
// nothing from the line.
bool checkScenarioLines(const std::string& text, std::string& error) {
    std::istringstream lines(withoutByteOrderMark(text));
    std::string line;
    for (int32_t number = 1; std::getline(lines, line); ++number) {
        const std::string problem = lineProblem(line);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}

bool parseScenario(const std::string& text, Scenario& scenario, std::string& error) {
    // Starting from the defaults keeps settings of an earlier parse from leaking in. After a
    // failure the scenario holds the lines applied so far, perhaps part of the failing one too, so
    // callers should use it only when the result is true.
    scenario = Scenario();
    std::istringstream lines(withoutByteOrderMark(text));
    std::string line;
    for (int32_t number = 1; std::getline(lines, line); ++number) {
        try {
            const std::string problem = lineProblem(line);
            if (!problem.empty()) throw LineError{problem};
            const std::vector<std::string> words = splitWords(line);
            if (words.empty()) continue;
            applyLine(scenario, words);
        } catch (const LineError& failure) {
            // The reason may quote the line's own words.
            error =
                "line " + std::to_string(number) + ": " + platform::printableText(failure.reason);
            return false;
        }
    }
    return true;
}

}  // namespace isdsim
