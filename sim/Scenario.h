// A scenario: the description of one simulated tracking unit, its stations' data streams
// and its injected faults, parsed from the one-option-per-line text of sim/README.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/unitclient/IsdApi.h"

namespace isdsim {

class ReplayRecording;

// A surveyed point's true position in the room: the host's frame, feet.
struct RoomPoint {
    double feet[3];
};

// Button 1 of a scripted survey is pressed from this sample of each dwell up to (not
// including) the next constant.
constexpr int32_t kSurveyPressStart = 2;
constexpr int32_t kSurveyPressEnd = 4;

// A scripted survey on one station: it visits the points in turn, dwells at each and
// presses its button 1 early in every dwell, as a user taking the point with a wand would.
struct SurveyScript {
    std::string pointsPath;         // as the "survey" line gives it; empty: no survey
    std::vector<RoomPoint> points;  // read from pointsPath by the simulator
    int32_t dwell = 0;              // samples the station stands at each point
    int32_t travel = 0;             // samples it takes from one point to the next
};

// How the unit sits in the room and how it measures: its frame turned and displaced
// relative to the room's, a smooth static distortion growing with the distance from the
// transmitter, and noise drawn from a seed and the sample counter.
struct RoomScenario {
    bool caveAxes = true;  // room positions are in CAVE axes (the device's default)
    // room = unit * rotation + offset for row vectors in the host's axes, feet: the frame
    // that the device's transmitterrotation and transmitteroffset lines would undo. The
    // rotation's element [r][k] is at 3r + k.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double offset[3] = {};
    double distortionFeet = 0.0;   // displacement scale of the distortion at distortionReach
    double distortionReach = 1.0;  // feet from the transmitter
    double noiseFeet = 0.0;        // standard deviation of the noise, per axis
    uint64_t noiseSeed = 1;
};

// The data stream of one station.
struct StationScenario {
    bool active = false;                          // initial active word of the station record
    float position[3] = {};                       // still pose: metres x y z
    float angles[3] = {};                         // still pose: degrees azimuth elevation roll
    int32_t motionPeriod = 0;                     // samples per motion cycle; 0 = still
    float positionAmplitude[3] = {};              // metres, around the still position
    float angleAmplitude[3] = {};                 // degrees, around the still angles
    int32_t every = 1;                            // a new sample on every nth sample of the unit
    int32_t buttons[isd::kButtonCount] = {};      // fixed button states
    int32_t pressPeriod[isd::kButtonCount] = {};  // press pattern per button; 0 = fixed state
    int32_t pressLength[isd::kButtonCount] = {};  // samples pressed at the start of a period
    int32_t analog[isd::kAnalogCount] = {};       // fixed analog values
    int32_t sweepPeriod = 0;                      // samples per analog sweep; 0 = fixed values
    SurveyScript survey;         // "survey": the position follows the points instead
    bool hold = false;           // delivers no new sample (set through the control interface)
    bool neverNewData = false;   // fault: never a sample, the record stays zero
    bool failGetConfig = false;  // fault: ISD_GetStationConfig fails
    bool failSetConfig = false;  // fault: ISD_SetStationConfig fails
};

struct Scenario {
    int32_t trackerType = isd::kTypePrecisionSeries;
    int32_t trackerModel = isd::kModelIs900;
    int32_t stationCount = 1;  // reported in the hardware information; may exceed 8
    int32_t port = -1;         // the only port the unit answers on; -1 = any
    std::string journalPath;   // file the journal is appended to; empty = none
    double clockRate = 0.0;    // > 0: samples per second of wall time instead of per call
    std::array<StationScenario, isd::kMaxStations> stations;
    RoomScenario room;

    bool failOpen = false;
    bool failTrackerConfig = false;
    bool invalidTrackerConfig = false;  // the call succeeds with a zero record (type ISD_NONE)
    bool failHardwareInfo = false;
    bool invalidHardwareInfo = false;  // the call succeeds with the valid byte 0
    bool failHeadingReset = false;
    std::vector<int32_t> failScriptCalls;  // 1-based numbers of ISD_SendScript calls that fail

    // A replay: the units are the recording's (sim/Replay.h); the other lines but the
    // journal do not apply then.
    std::string replayPath;      // as the "replay" line gives it
    bool replayByTime = false;   // pacing by the recorded times instead of one block a call
    bool replaySalvage = false;  // replay what reads back of a cut-short recording
    std::shared_ptr<const ReplayRecording> replay;  // loaded by the simulator

    Scenario();  // one active still station at the origin of an IS-900 unit
};

// The bounds of a scenario's text: far beyond what eight stations and their faults need,
// so that an input without end (such as /dev/zero) is refused instead of read into memory.
constexpr std::size_t kMaxScenarioLineLength = 1024;
constexpr std::size_t kMaxScenarioFileBytes = 1024 * 1024;

// Parses text into scenario, starting from Scenario(). On failure returns false and sets
// error to "line N: reason"; scenario then holds the lines before the bad one. A line
// longer than kMaxScenarioLineLength or holding a control character other than a tab (a
// NUL byte, say) is refused; a reason that quotes the text shows it escaped.
bool parseScenario(const std::string& text, Scenario& scenario, std::string& error);

// The first line of text that is too long or holds a control character, as parseScenario
// refuses it: false with error set to "line N: reason"; true when every line is good.
bool checkScenarioLines(const std::string& text, std::string& error);

// The text of the built-in default unit (also in sim/README.md).
extern const char* const kDefaultScenarioText;

}  // namespace isdsim
