// The simulator's process-wide state: the current scenario, the open units and the
// journal, behind one mutex. The exported vendor and control functions call in here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "driver/unitclient/IsdEntryPoints.h"

#include "sim/Journal.h"
#include "sim/Scenario.h"
#include "sim/SimUnit.h"

namespace isdsim {

class Simulator {
public:
    static Simulator& instance();

    // --- Vendor calls (journaled), one for each entry point of the list ---
#define ISD_SIMULATOR_CALL(Name, method, forward, parameters, arguments) int32_t method parameters;
    ISD_ENTRY_POINTS(ISD_SIMULATOR_CALL)
#undef ISD_SIMULATOR_CALL

    // --- Control (not journaled) ---
    bool loadScenarioText(const std::string& text, std::string& error);
    bool loadScenarioFile(const std::string& path, std::string& error);
    bool replayFile(const std::string& path, bool salvage, std::string& error);
    void reset();
    int32_t openCount();
    int32_t journalLineCount();
    // Copies line index into out; false when there is none.
    bool journalLine(int32_t index, std::string& out);
    void clearJournal();
    // Applies change to the station of unit handle, or with handle 0 to the current
    // scenario and every open unit. False for an unknown handle or station.
    template <typename Change>
    bool changeStation(int32_t handle, int32_t station, Change&& change);
    bool advance(int32_t handle, int32_t samples);
    bool stationConfigWord(int32_t handle, int32_t station, int32_t offset, int32_t& value);

private:
    Simulator() = default;

    // Which scenario a new unit gets; false (and error set) when the file named by the
    // environment variable cannot be used. With the lock held.
    bool currentScenario(std::string& error);
    // A scenario file or a recording; false with error beginning with the path.
    static bool scenarioFromFile(const std::string& path, Scenario& scenario, std::string& error);
    // Loads the recording a "replay" line names (relative to folder); false with error.
    static bool loadReplay(Scenario& scenario, const std::string& folder, std::string& error);
    // Reads the points files that "survey" lines name (relative to folder); false with error.
    static bool loadSurveys(Scenario& scenario, const std::string& folder, std::string& error);
    // What a replaying unit answers a call from: the call's kind (recording::Call) and
    // station (0 for calls without one), and the record the recorded one is copied into.
    struct ReplayedCall {
        uint8_t kind = 0;
        int32_t station = 0;
        void* record = nullptr;
        std::size_t size = 0;
    };
    // When unit replays a recording: answers the call from it, journals it and sets result.
    bool replayed(SimUnit* unit, const ReplayedCall& answer, const std::string& call,
                  int32_t& result);
    // A vendor call on an open unit, with the lock held throughout: journals call with
    // "(unknown handle)" or, when required is null, "(null record)" and gives 0; else
    // appends knownArguments to call, and answers from the recording when the unit
    // replays one and replay is given; else gives simulate(unit, call, note) and journals
    // it with call and note, which simulate may add to.
    template <typename Simulate>
    int32_t callOnUnit(int32_t handle, const void* required, std::string call,
                       const std::optional<ReplayedCall>& replay, Simulate&& simulate,
                       const std::string& knownArguments = std::string());
    // The end of a call that only acknowledges: replayed when unit replays a recording (its
    // arguments unchecked, as the recorded unit answered), else 1 for a known unit whose
    // arguments are valid, 0 with "(unknown handle)" or "(null record)".
    int32_t acknowledge(SimUnit* unit, uint8_t kind, int32_t station, bool valid,
                        const std::string& call);
    void useScenario(const Scenario& scenario);
    // Opens one unit from the current scenario; 0 and a journal reason on failure.
    int32_t openUnit(int32_t port, std::string& note);
    // Adds a unit of the current scenario on port, opened at now (monotonic microseconds),
    // answering from replay when it is not null (a normal unit otherwise); its handle.
    int32_t createUnit(int32_t port, uint64_t now, std::unique_ptr<ReplayUnit> replay);
    SimUnit* find(int32_t handle);
    // The journal line "name arguments -> result note".
    void journalCall(const std::string& call, int32_t result, const std::string& note = "");

    std::mutex mutex;
    Journal journal;
    bool haveScenario = false;
    Scenario scenario;
    std::map<int32_t, std::unique_ptr<SimUnit>> units;
    int32_t nextHandle = 1;
    std::size_t replayOpens = 0;  // units opened from the current replay
};

template <typename Change>
bool Simulator::changeStation(int32_t handle, int32_t station, Change&& change) {
    std::lock_guard<std::mutex> guard(mutex);
    if (station < 1 || station > isd::kMaxStations) return false;
    if (handle == 0) {
        std::string error;
        if (!currentScenario(error)) return false;
        change(scenario.stations[station - 1]);
        for (auto& entry : units) change(entry.second->scenario().stations[station - 1]);
        return true;
    }
    SimUnit* unit = find(handle);
    if (unit == nullptr) return false;
    change(unit->scenario().stations[station - 1]);
    return true;
}

}  // namespace isdsim
