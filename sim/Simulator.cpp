#include "sim/Simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/Platform.h"
#include "platform/TextHelpers.h"
#include "recording/RecordingFormat.h"
#include "recording/RecordingReader.h"
#include "sim/Replay.h"
#include "sim/SimControl.h"
#include "survey/PointsFile.h"

namespace isdsim {

namespace {

const char* const kUnknownHandle = " (unknown handle)";
const char* const kNullRecord = " (null record)";
// Given as the record of a call that has none, so that only its handle is checked.
const char kNoRecord[] = "";

std::string number(int32_t value) { return std::to_string(value); }

std::string decimal(float value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 0.1f is journaled as 0.1 and
    // 1234567 as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string handleArgument(int32_t handle) { return " handle=" + number(handle); }

// Appends to text what file holds, at most limit bytes more; false when a read failed.
bool readSome(std::ifstream& file, std::string& text, std::size_t limit) {
    char chunk[64 * 1024];
    while (limit > 0 && file) {
        file.read(chunk, static_cast<std::streamsize>(std::min(limit, sizeof chunk)));
        const auto got = static_cast<std::size_t>(file.gcount());
        text.append(chunk, got);
        limit -= got;
    }
    return !file.bad();
}

// The text of the scenario file at path, only up to its bound (a line or a file beyond it
// is refused, naming the line). False with error set.
bool readScenarioFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file) {
        error = path + ": cannot read the file";
        return false;
    }
    text.clear();
    const std::size_t limit = kMaxScenarioFileBytes + 1;
    const bool read = readSome(file, text, limit);
    if (read && text.size() == limit) {
        if (checkScenarioLines(text.substr(0, kMaxScenarioFileBytes), error)) {
            const auto lines = std::count(text.begin(), text.end() - 1, '\n');
            error = "line " + std::to_string(lines + 1) + ": the file goes on past " +
                    std::to_string(kMaxScenarioFileBytes) +
                    " bytes; a scenario may have at most that";
        }
        error = path + ": " + error;
        return false;
    }
    if (!read) {
        error = path + ": cannot read the file";
        return false;
    }
    return true;
}

}  // namespace

Simulator& Simulator::instance() {
    // A static object, so that unloading the simulator frees its units and journal.
    static Simulator simulator;
    return simulator;
}

// --- Scenario -----------------------------------------------------------------------------

void Simulator::useScenario(const Scenario& chosen) {
    scenario = chosen;
    haveScenario = true;
    // The next open takes the first recorded unit again, also when the same recording is loaded
    // anew. Units already open are not touched: they were built from the scenario current at their
    // own open.
    replayOpens = 0;
    journal.setFile(scenario.journalPath);
}

bool Simulator::loadReplay(Scenario& chosen, const std::string& folder, std::string& error) {
    if (chosen.replayPath.empty()) return true;
    const std::string path = platform::isAbsolutePath(chosen.replayPath)
                                 ? chosen.replayPath
                                 : folder + chosen.replayPath;
    chosen.replay = ReplayRecording::load(path, chosen.replaySalvage, error);
    if (!chosen.replay) return false;
    for (const std::string& notice : chosen.replay->notices()) {
        std::cerr << "isense simulator: replay: " << notice << '\n';
    }
    return true;
}

bool Simulator::loadSurveys(Scenario& chosen, const std::string& folder, std::string& error) {
    for (int32_t s = 0; s < isd::kMaxStations; ++s) {
        SurveyScript& survey = chosen.stations[s].survey;
        if (survey.pointsPath.empty()) continue;
        const std::string path = platform::isAbsolutePath(survey.pointsPath)
                                     ? survey.pointsPath
                                     : folder + survey.pointsPath;
        const survey::PointsFile read = survey::readPointsFile(path);
        if (!read.good()) {
            error = "survey of station " + std::to_string(s + 1) + ": " + read.problems.front();
            return false;
        }
        survey.points.clear();
        for (const survey::SurveyPoint& point : read.points) {
            survey.points.push_back({{point.hostFeet.x(), point.hostFeet.y(), point.hostFeet.z()}});
        }
    }
    return true;
}

bool Simulator::scenarioFromFile(const std::string& path, Scenario& chosen, std::string& error) {
    // A recording is told by its first bytes and replayed from the file as it goes, never
    // read whole; a folder or an empty file is neither a scenario nor a recording.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = path + ": this is a folder, not a scenario or a recording";
        return false;
    }
    unsigned char magic[sizeof recording::kFileMagic] = {};
    std::ifstream file(path, std::ios::in | std::ios::binary);
    file.read(reinterpret_cast<char*>(magic), sizeof magic);
    const bool recorded = file.gcount() == static_cast<std::streamsize>(sizeof magic) &&
                          recording::looksLikeRecording(magic, sizeof magic);
    file.close();
    if (recorded) {
        // A recording itself: replayed one block a call, refused when damaged.
        chosen = Scenario();
        chosen.replayPath = path;
        return loadReplay(chosen, std::string(), error);
    }
    std::string text;
    if (!readScenarioFile(path, text, error)) return false;
    if (text.empty()) {
        error = path + ": byte 0: the file is empty (neither a scenario nor a recording)";
        return false;
    }
    std::string reason;
    if (!parseScenario(text, chosen, reason)) {
        error = path + ": " + reason;
        return false;
    }
    const std::string folder = platform::folderOf(path);
    if (!loadSurveys(chosen, folder, error)) {
        error = path + ": " + error;
        return false;
    }
    return loadReplay(chosen, folder, error);
}

bool Simulator::currentScenario(std::string& error) {
    // Once settled, the scenario stays: a change to the environment variable counts only after
    // reset. On failure haveScenario stays false, so the next open tries the file again.
    if (haveScenario) return true;
    const char* path = std::getenv(kScenarioVariable);
    Scenario chosen;
    // A variable set to nothing counts as unset and gives the built-in scenario.
    if (path != nullptr && *path != '\0') {
        if (!scenarioFromFile(path, chosen, error)) return false;
    } else {
        std::string reason;
        parseScenario(kDefaultScenarioText, chosen, reason);
    }
    useScenario(chosen);
    return true;
}

bool Simulator::loadScenarioText(const std::string& text, std::string& error) {
    Scenario parsed;
    if (!parseScenario(text, parsed, error)) return false;
    if (!loadSurveys(parsed, std::string(), error)) return false;
    if (!loadReplay(parsed, std::string(), error)) return false;
    std::lock_guard<std::mutex> guard(mutex);
    useScenario(parsed);
    return true;
}

bool Simulator::loadScenarioFile(const std::string& path, std::string& error) {
    Scenario chosen;
    if (!scenarioFromFile(path, chosen, error)) return false;
    std::lock_guard<std::mutex> guard(mutex);
    useScenario(chosen);
    return true;
}

bool Simulator::replayFile(const std::string& path, bool salvage, std::string& error) {
    Scenario chosen;
    chosen.replayPath = path;
    chosen.replaySalvage = salvage;
    if (!loadReplay(chosen, std::string(), error)) return false;
    std::lock_guard<std::mutex> guard(mutex);
    useScenario(chosen);
    return true;
}

void Simulator::reset() {
    std::lock_guard<std::mutex> guard(mutex);
    units.clear();
    // Handles start from 1 again, so a handle kept from before the reset may later name a new
    // unit.
    nextHandle = 1;
    journal.clear();
    journal.closeFile();
    // Unless a scenario is loaded first, the next open chooses one afresh from the environment
    // variable. Either way goes through useScenario, which also restarts replayOpens.
    haveScenario = false;
    scenario = Scenario();
}

// --- Journal --------------------------------------------------------------------------------

void Simulator::journalCall(const std::string& call, int32_t result, const std::string& note) {
    journal.append(call + " -> " + number(result) + note);
}

int32_t Simulator::journalLineCount() {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int32_t>(journal.lineCount());
}

bool Simulator::journalLine(int32_t index, std::string& out) {
    std::lock_guard<std::mutex> guard(mutex);
    // Tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0) return false;
    const std::string* line = journal.line(static_cast<std::size_t>(index));
    if (line == nullptr) return false;
    // Copied while the lock is held, since another thread may clear the journal once it is
    // released.
    out = *line;
    return true;
}

void Simulator::clearJournal() {
    std::lock_guard<std::mutex> guard(mutex);
    journal.clear();
}

// --- Units ------------------------------------------------------------------------------------

SimUnit* Simulator::find(int32_t handle) {
    auto found = units.find(handle);
    // The map keeps ownership; the pointer is good only until the unit is erased, so callers use
    // it under the same lock.
    return found == units.end() ? nullptr : found->second.get();
}

int32_t Simulator::openCount() {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int32_t>(units.size());
}

int32_t Simulator::openUnit(int32_t port, std::string& note) {
    std::string error;
    if (!currentScenario(error)) {
        std::cerr << "isense simulator: scenario " << error << '\n';
        note = " (scenario error: " + error + ")";
        return 0;
    }
    // A recording alone decides its opens: failOpen and the port test below are not reached.
    if (scenario.replay) {
        const auto& recorded = scenario.replay->units();
        if (replayOpens >= recorded.size()) {
            note = " (the recording has no more opens)";
            return 0;
        }
        // Failed opens in the recording use up a place too. With recorded results 1, 0, 2 the
        // first open makes a unit, the second returns 0, the third makes a unit from index 2, and
        // a fourth returns 0 because index 3 is past the end.
        const std::size_t index = replayOpens++;
        if (recorded[index].openResult <= 0) {
            note = " (replayed)";
            return recorded[index].openResult;
        }
        const uint64_t now = platform::monotonicMicroseconds();
        // The caller gets the simulator's own next handle, not the recorded one: a recorded result
        // of 5 still gives handle 1 on the first open. The unit and its replay are given the same
        // now, so both start from one moment.
        return createUnit(
            port, now,
            std::make_unique<ReplayUnit>(scenario.replay, index, scenario.replayByTime, now));
    }
    if (scenario.failOpen) {
        note = " (injected fault)";
        return 0;
    }
    // A negative port in the scenario accepts any port. With port 3 in the scenario, opening port
    // 0 returns 0 and notes " (no unit on port 0)".
    if (scenario.port >= 0 && port != scenario.port) {
        note = " (no unit on port " + number(port) + ")";
        return 0;
    }
    return createUnit(port, platform::monotonicMicroseconds(), nullptr);
}

int32_t Simulator::createUnit(int32_t port, uint64_t now, std::unique_ptr<ReplayUnit> replay) {
    // Handles only grow until reset, so a closed unit's handle is not given to another: open,
    // close, open gives 1 and then 2. They start at 1 because 0 means failure to the caller and
    // all open units to advance and changeStation.
    const int32_t handle = nextHandle++;
    auto unit = std::make_unique<SimUnit>(handle, scenario, now);
    unit->setPort(port);
    // A null replay leaves the unit simulated, which replayed and getData find out by asking
    // replay().
    unit->replayFrom(std::move(replay));
    units.emplace(handle, std::move(unit));
    return handle;
}

bool Simulator::replayed(SimUnit* unit, const ReplayedCall& answer, const std::string& call,
                         int32_t& result) {
    ReplayUnit* replay = unit->replay();
    if (replay == nullptr) return false;
    std::string note;
    result = replay->answer(answer.kind, answer.station, answer.record, answer.size, note);
    journalCall(call, result, note);
    return true;
}

int32_t Simulator::acknowledge(SimUnit* unit, uint8_t kind, int32_t station, bool valid,
                               const std::string& call) {
    int32_t replayResult = 0;
    if (unit != nullptr && replayed(unit, {kind, station, nullptr, 0}, call, replayResult)) {
        return replayResult;
    }
    const bool ok = unit != nullptr && valid;
    journalCall(call, ok ? 1 : 0, unit == nullptr ? kUnknownHandle : (ok ? "" : kNullRecord));
    return ok ? 1 : 0;
}

template <typename Simulate>
int32_t Simulator::callOnUnit(int32_t handle, const void* required, std::string call,
                              const std::optional<ReplayedCall>& replay, Simulate&& simulate,
                              const std::string& knownArguments) {
    std::lock_guard<std::mutex> guard(mutex);
    SimUnit* unit = find(handle);
    if (unit == nullptr || required == nullptr) {
        journalCall(call, 0, unit == nullptr ? kUnknownHandle : kNullRecord);
        return 0;
    }
    call += knownArguments;
    int32_t result = 0;
    if (replay && replayed(unit, *replay, call, result)) return result;
    std::string note;
    result = simulate(*unit, call, note);
    journalCall(call, result, note);
    return result;
}

bool Simulator::advance(int32_t handle, int32_t samples) {
    std::lock_guard<std::mutex> guard(mutex);
    // Negative counts are refused, so this call cannot move a unit's sample counter back.
    if (samples < 0) return false;
    if (handle == 0) {
        // With no units open this does nothing and still returns true. Units opened later do not
        // get these samples.
        for (auto& entry : units) entry.second->advance(samples);
        return true;
    }
    SimUnit* unit = find(handle);
    if (unit == nullptr) return false;
    unit->advance(samples);
    return true;
}

bool Simulator::stationConfigWord(int32_t handle, int32_t station, int32_t offset, int32_t& value) {
    std::lock_guard<std::mutex> guard(mutex);
    SimUnit* unit = find(handle);
    // Stations count from 1. A word must start on a multiple of 4 and end inside the record, so
    // the last accepted offset is the record size less 4: offset 8 passes, 10 does not.
    if (unit == nullptr || station < 1 || station > isd::kMaxStations || offset < 0 ||
        offset > static_cast<int32_t>(isd::kStationConfigSize) - 4 || offset % 4 != 0) {
        return false;
    }
    value = unit->stationConfigWord(station, offset);
    return true;
}

// --- Vendor calls ---------------------------------------------------------------------------
// The calls on an open unit go through callOnUnit. The open, close and count calls do not
// (they make, remove or count units rather than find one), nor do those that only
// acknowledge, as they check their arguments after the replay (acknowledge()).

int32_t Simulator::openTracker(void* parentWindow, int32_t port, int32_t infoScreen,
                               int32_t verbose) {
    std::lock_guard<std::mutex> guard(mutex);
    std::string note;
    const int32_t handle = openUnit(port, note);
    journalCall(std::string("ISD_OpenTracker window=") + (parentWindow ? "set" : "0") +
                    " port=" + number(port) + " infoscreen=" + number(infoScreen) +
                    " verbose=" + number(verbose),
                handle, note);
    return handle;
}

int32_t Simulator::openAllTrackers(void* parentWindow, int32_t* handles, int32_t infoScreen,
                                   int32_t verbose) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call = std::string("ISD_OpenAllTrackers window=") +
                             (parentWindow ? "set" : "0") + " infoscreen=" + number(infoScreen) +
                             " verbose=" + number(verbose);
    if (handles == nullptr) {
        journalCall(call, 0, kNullRecord);
        return 0;
    }
    // The caller's array has to hold kMaxUnits entries; all are cleared, so unused ones read as no
    // handle.
    for (int32_t i = 0; i < isd::kMaxUnits; ++i) handles[i] = 0;
    // The simulated system has one unit; it is found on port 0.
    std::string note;
    handles[0] = openUnit(scenario.port >= 0 ? scenario.port : 0, note);
    // The result counts opened units, while handles[0] holds the handle. A recorded failure may be
    // negative: it stays in handles[0], and the count is 0.
    const int32_t opened = handles[0] > 0 ? 1 : 0;
    if (opened) note = " handles=" + number(handles[0]);
    journalCall(call, opened, note);
    return opened;
}

int32_t Simulator::closeTracker(int32_t handle) {
    std::lock_guard<std::mutex> guard(mutex);
    // Erasing destroys the unit with its replay state, so closing the same handle again returns 0.
    // The unit's place in the recording is not given back, since replayOpens is left alone.
    const bool found = units.erase(handle) != 0;
    journalCall("ISD_CloseTracker" + handleArgument(handle), found ? 1 : 0,
                found ? "" : kUnknownHandle);
    return found ? 1 : 0;
}

int32_t Simulator::numOpenTrackers(int32_t* count) {
    std::lock_guard<std::mutex> guard(mutex);
    if (count == nullptr) {
        journalCall("ISD_NumOpenTrackers", 0, kNullRecord);
        return 0;
    }
    *count = static_cast<int32_t>(units.size());
    journalCall("ISD_NumOpenTrackers", 1, " count=" + number(*count));
    return 1;
}

int32_t Simulator::getCommInfo(int32_t handle, void* record) {
    return callOnUnit(handle, record, "ISD_GetCommInfo" + handleArgument(handle),
                      ReplayedCall{recording::kGetCommInfo, 0, record, isd::kCommInfoSize},
                      [&](SimUnit& unit, std::string&, std::string& note) {
                          std::memset(record, 0, isd::kCommInfoSize);
                          isd::writeField<int32_t>(record, 0, unit.port());
                          isd::writeField<int32_t>(record, 4, 115200);
                          note = " port=" + number(unit.port());
                          return 1;
                      });
}

int32_t Simulator::getTrackerConfig(int32_t handle, void* record, int32_t verbose) {
    return callOnUnit(
        handle, record,
        "ISD_GetTrackerConfig" + handleArgument(handle) + " verbose=" + number(verbose),
        ReplayedCall{recording::kGetTrackerConfig, 0, record, isd::kTrackerConfigSize},
        [&](SimUnit& unit, std::string&, std::string& note) {
            return unit.getTrackerConfig(record, note);
        });
}

int32_t Simulator::setTrackerConfig(int32_t handle, const void* record, int32_t verbose) {
    return callOnUnit(
        handle, record,
        "ISD_SetTrackerConfig" + handleArgument(handle) + " verbose=" + number(verbose),
        ReplayedCall{recording::kSetTrackerConfig, 0, nullptr, 0},
        [&](SimUnit& unit, std::string&, std::string& note) {
            return unit.setTrackerConfig(record, note);
        });
}

int32_t Simulator::getStationConfig(int32_t handle, void* record, int32_t station,
                                    int32_t verbose) {
    return callOnUnit(
        handle, record,
        "ISD_GetStationConfig" + handleArgument(handle) + " station=" + number(station) +
            " verbose=" + number(verbose),
        ReplayedCall{recording::kGetStationConfig, station, record, isd::kStationConfigSize},
        [&](SimUnit& unit, std::string&, std::string& note) {
            return unit.getStationConfig(record, station, note);
        });
}

int32_t Simulator::setStationConfig(int32_t handle, const void* record, int32_t station,
                                    int32_t verbose) {
    return callOnUnit(
        handle, record,
        "ISD_SetStationConfig" + handleArgument(handle) + " station=" + number(station) +
            " verbose=" + number(verbose),
        ReplayedCall{recording::kSetStationConfig, station, nullptr, 0},
        [&](SimUnit& unit, std::string& call, std::string& note) {
            // The four words the driver writes, as it asked for them, also when the write
            // fails.
            call +=
                " w4=" + number(isd::readField<int32_t>(record, isd::kStationActiveOffset)) +
                " w28=" + number(isd::readField<int32_t>(record, isd::kStationSwitchedOnOffset)) +
                " w36=" + number(isd::readField<int32_t>(record, isd::kStationControllerOffset)) +
                " w40=" + number(isd::readField<int32_t>(record, isd::kStationSwitchedOffOffset));
            return unit.setStationConfig(record, station, note);
        });
}

int32_t Simulator::getData(int32_t handle, void* block) {
    // No replayed answer: a replaying unit's data stream is its own, delivered here.
    return callOnUnit(handle, block, "ISD_GetData" + handleArgument(handle), std::nullopt,
                      [&](SimUnit& unit, std::string&, std::string& note) {
                          const uint64_t now = platform::monotonicMicroseconds();
                          return unit.replay() != nullptr ? unit.replay()->getData(block, now, note)
                                                          : unit.getData(block, now, note);
                      });
}

int32_t Simulator::getCameraData(int32_t handle, void* block) {
    return callOnUnit(handle, block, "ISD_GetCameraData" + handleArgument(handle),
                      ReplayedCall{recording::kGetCameraData, 0, block, isd::kCameraDataSize},
                      [&](SimUnit&, std::string&, std::string&) {
                          // The simulated stations carry no camera.
                          std::memset(block, 0, isd::kCameraDataSize);
                          return 1;
                      });
}

int32_t Simulator::sendScript(int32_t handle, const char* text) {
    // The text is journaled once the unit and the text are known, replayed or not.
    return callOnUnit(
        handle, text, "ISD_SendScript" + handleArgument(handle),
        ReplayedCall{recording::kSendScript, 0, nullptr, 0},
        [&](SimUnit& unit, std::string&, std::string& note) { return unit.sendScript(text, note); },
        text != nullptr ? " text=" + quoted(text) : std::string());
}

int32_t Simulator::resetHeading(int32_t handle, int32_t station) {
    // The call has no record: only its handle is checked.
    return callOnUnit(handle, kNoRecord,
                      "ISD_ResetHeading" + handleArgument(handle) + " station=" + number(station),
                      ReplayedCall{recording::kResetHeading, station, nullptr, 0},
                      [&](SimUnit& unit, std::string&, std::string& note) {
                          return unit.resetHeading(station, platform::monotonicMicroseconds(),
                                                   note);
                      });
}

int32_t Simulator::boresight(int32_t handle, int32_t station, int32_t set) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call = "ISD_Boresight" + handleArgument(handle) +
                             " station=" + number(station) + " set=" + number(set);
    // For a simulated unit only the handle decides the result: station and set go into the journal
    // line and change nothing in the unit.
    return acknowledge(find(handle), recording::kBoresight, station, true, call);
}

int32_t Simulator::boresightReferenced(int32_t handle, int32_t station, float azimuth,
                                       float elevation, float roll) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call = "ISD_BoresightReferenced" + handleArgument(handle) +
                             " station=" + number(station) + " azimuth=" + decimal(azimuth) +
                             " elevation=" + decimal(elevation) + " roll=" + decimal(roll);
    return acknowledge(find(handle), recording::kBoresightReferenced, station, true, call);
}

int32_t Simulator::getTime(int32_t handle, float* seconds) {
    return callOnUnit(handle, seconds, "ISD_GetTime" + handleArgument(handle),
                      ReplayedCall{recording::kGetTime, 0, seconds, sizeof *seconds},
                      [&](SimUnit& unit, std::string&, std::string& note) {
                          *seconds = unit.elapsedSeconds(platform::monotonicMicroseconds());
                          note = " seconds=" + decimal(*seconds);
                          return 1;
                      });
}

int32_t Simulator::configureFromFile(int32_t handle, const char* path) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call = "ISD_ConfigureFromFile" + handleArgument(handle) +
                             " path=" + (path ? quoted(path) : std::string("0"));
    // The file is not opened. A null path is journaled as path=0 and still acknowledged with 1,
    // since valid is passed as true.
    return acknowledge(find(handle), recording::kConfigureFromFile, 0, true, call);
}

int32_t Simulator::auxOutput(int32_t handle, int32_t station, const uint8_t* bytes,
                             int32_t length) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call = "ISD_AuxOutput" + handleArgument(handle) +
                             " station=" + number(station) + " length=" + number(length);
    // Null bytes are accepted only with length 0. Length 4 with null bytes, or a negative length,
    // gives 0 from a simulated unit.
    return acknowledge(find(handle), recording::kAuxOutput, station,
                       (bytes != nullptr || length == 0) && length >= 0, call);
}

int32_t Simulator::udpBroadcastData(int32_t handle, int32_t udpPort, const void* block) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::string call =
        "ISD_UdpBroadcastData" + handleArgument(handle) + " port=" + number(udpPort);
    // Nothing leaves the machine: the broadcast is only journaled.
    return acknowledge(find(handle), recording::kUdpBroadcastData, 0, block != nullptr, call);
}

int32_t Simulator::getSystemHardwareInfo(int32_t handle, void* record) {
    return callOnUnit(
        handle, record, "ISD_GetSystemHardwareInfo" + handleArgument(handle),
        ReplayedCall{recording::kGetSystemHardwareInfo, 0, record, isd::kHardwareInfoSize},
        [&](SimUnit& unit, std::string&, std::string& note) {
            return unit.getHardwareInfo(record, note);
        });
}

}  // namespace isdsim
