// One simulated tracking unit: what an open handle talks to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/Replay.h"
#include "sim/Scenario.h"

namespace isdsim {

class SimUnit {
public:
    SimUnit(int32_t handle, const Scenario& scenario, uint64_t nowMicroseconds);

    int32_t handle() const { return unitHandle; }
    int32_t port() const { return commPort; }
    void setPort(int32_t port) { commPort = port; }
    // The unit's own copy of its scenario; the control interface changes it.
    Scenario& scenario() { return unitScenario; }

    // The vendor calls. Each returns the vendor's result and appends to note what the
    // journal line shows after the result (such as " type=1 model=3" or " (injected fault)").
    int32_t getTrackerConfig(void* record, std::string& note);
    int32_t setTrackerConfig(const void* record, std::string& note);
    int32_t getHardwareInfo(void* record, std::string& note);
    int32_t getStationConfig(void* record, int32_t station, std::string& note);
    int32_t setStationConfig(const void* record, int32_t station, std::string& note);
    int32_t getData(void* block, uint64_t nowMicroseconds, std::string& note);
    int32_t sendScript(const char* text, std::string& note);
    int32_t resetHeading(int32_t station, uint64_t nowMicroseconds, std::string& note);
    float elapsedSeconds(uint64_t nowMicroseconds) const;

    // Control: adds samples to the counter as if the unit had produced them meanwhile.
    void advance(int64_t samples) { sampleOffset += samples; }
    // Control: the word at offset of the station's configuration record.
    int32_t stationConfigWord(int32_t station, int32_t offset) const;

    // A unit that replays a recording answers from it instead (the simulator asks here).
    void replayFrom(std::unique_ptr<ReplayUnit> unit) { replayUnit = std::move(unit); }
    ReplayUnit* replay() { return replayUnit.get(); }

private:
    int64_t sampleNumber(uint64_t nowMicroseconds) const;

    int32_t unitHandle;
    int32_t commPort = 0;
    Scenario unitScenario;
    uint64_t openedAt;
    int64_t dataCalls = 0;     // ISD_GetData calls so far
    int64_t sampleOffset = 0;  // samples added by the control interface
    int32_t scriptCalls = 0;   // ISD_SendScript calls so far
    unsigned char trackerRecord[isd::kTrackerConfigSize] = {};
    unsigned char stationRecords[isd::kMaxStations][isd::kStationConfigSize] = {};
    unsigned char dataBlock[isd::kDataBlockSize] = {};
    int64_t lastSampleSlot[isd::kMaxStations];  // n / every of the last sample; -1 = none
    float headingOffset[isd::kMaxStations] = {};
    std::unique_ptr<ReplayUnit> replayUnit;
};

}  // namespace isdsim
