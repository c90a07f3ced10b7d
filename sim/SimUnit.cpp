/*
 * Answers the vendor calls for one open unit out of fixed-layout byte records, which the
 * constructor seeds from the unit's scenario and the configuration setters then overwrite. Data
 * calls turn a sample counter into station records inside a persistent block and copy that block
 * out whole. The active word in each station's configuration record, not the scenario, decides
 * whether that station streams. Injected faults return 0 before the caller's record is touched,
 * and each note is appended to, never replaced. Nothing here locks, so calls on one unit must be
 * serialised by the caller.
 */
#include "sim/SimUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/SimulatedSample.h"

namespace isdsim {

namespace {
const char* const kFault = " (injected fault)";
const char* const kNoStation = " (no such station)";

// Stations are numbered from 1 while the arrays start at 0, so this check has to pass before any
// [station - 1] access.
bool validStation(int32_t station) { return station >= 1 && station <= isd::kMaxStations; }
}  // namespace

SimUnit::SimUnit(int32_t handle, const Scenario& scenario, uint64_t nowMicroseconds)
    : unitHandle(handle), unitScenario(scenario), openedAt(nowMicroseconds) {
    isd::writeField<int32_t>(trackerRecord, isd::kTrackerTypeOffset, scenario.trackerType);
    isd::writeField<int32_t>(trackerRecord, isd::kTrackerModelOffset, scenario.trackerModel);
    for (int32_t s = 0; s < isd::kMaxStations; ++s) {
        isd::writeField<int32_t>(stationRecords[s], isd::kStationActiveOffset,
                                 scenario.stations[s].active ? 1 : 0);
        // No slot is negative at the start, so -1 makes the very first data call deliver a sample
        // even though its slot is 0.
        lastSampleSlot[s] = -1;
    }
}

int32_t SimUnit::getTrackerConfig(void* record, std::string& note) {
    if (unitScenario.failTrackerConfig) {
        note += kFault;
        return 0;
    }
    if (unitScenario.invalidTrackerConfig) {
        std::memset(record, 0, isd::kTrackerConfigSize);
        note += " type=0 model=0 (injected invalid record)";
        return 1;
    }
    std::memcpy(record, trackerRecord, isd::kTrackerConfigSize);
    note +=
        " type=" + std::to_string(isd::readField<int32_t>(trackerRecord, isd::kTrackerTypeOffset)) +
        " model=" +
        std::to_string(isd::readField<int32_t>(trackerRecord, isd::kTrackerModelOffset));
    return 1;
}

int32_t SimUnit::setTrackerConfig(const void* record, std::string& note) {
    // The whole record is kept, so a later getTrackerConfig hands back these bytes, including a
    // changed type or model.
    std::memcpy(trackerRecord, record, isd::kTrackerConfigSize);
    note +=
        " type=" + std::to_string(isd::readField<int32_t>(trackerRecord, isd::kTrackerTypeOffset)) +
        " model=" +
        std::to_string(isd::readField<int32_t>(trackerRecord, isd::kTrackerModelOffset));
    return 1;
}

int32_t SimUnit::getHardwareInfo(void* record, std::string& note) {
    if (unitScenario.failHardwareInfo) {
        note += kFault;
        return 0;
    }
    std::memset(record, 0, isd::kHardwareInfoSize);
    const int32_t valid = unitScenario.invalidHardwareInfo ? 0 : 1;
    static_cast<unsigned char*>(record)[isd::kHardwareValidOffset] =
        static_cast<unsigned char>(valid);
    // The count is only reported: getData walks kMaxStations whatever it says, and it is filled in
    // even when the valid byte is 0.
    isd::writeField<int32_t>(record, isd::kHardwareStationCountOffset, unitScenario.stationCount);
    note += " valid=" + std::to_string(valid) +
            " stations=" + std::to_string(unitScenario.stationCount);
    if (valid == 0) note += " (injected invalid record)";
    return 1;
}

int32_t SimUnit::getStationConfig(void* record, int32_t station, std::string& note) {
    if (!validStation(station)) {
        note += kNoStation;
        return 0;
    }
    if (unitScenario.stations[station - 1].failGetConfig) {
        note += kFault;
        return 0;
    }
    std::memcpy(record, stationRecords[station - 1], isd::kStationConfigSize);
    note += " active=" + std::to_string(isd::readField<int32_t>(stationRecords[station - 1],
                                                                isd::kStationActiveOffset));
    return 1;
}

int32_t SimUnit::setStationConfig(const void* record, int32_t station, std::string& note) {
    if (!validStation(station)) {
        note += kNoStation;
        return 0;
    }
    if (unitScenario.stations[station - 1].failSetConfig) {
        note += kFault;
        return 0;
    }
    // The active word arrives with this copy, so a station starts or stops streaming at the next
    // getData.
    std::memcpy(stationRecords[station - 1], record, isd::kStationConfigSize);
    return 1;
}

int64_t SimUnit::sampleNumber(uint64_t nowMicroseconds) const {
    if (unitScenario.clockRate > 0.0) {
        // The subtraction is unsigned, so nowMicroseconds must not be earlier than openedAt. At a
        // rate of 180, half a second after opening gives sample 90.
        const double seconds = static_cast<double>(nowMicroseconds - openedAt) / 1e6;
        // Held below 2^53 so that no rate makes the count overflow its 64 bits.
        const double samples = std::min(std::floor(seconds * unitScenario.clockRate), 9.0e15);
        return static_cast<int64_t>(samples) + sampleOffset;
    }
    return dataCalls + sampleOffset;
}

int32_t SimUnit::getData(void* block, uint64_t nowMicroseconds, std::string& note) {
    // Taken before the call is counted, so without a clock the first call yields sample 0.
    const int64_t n = sampleNumber(nowMicroseconds);
    ++dataCalls;
    for (int32_t s = 0; s < isd::kMaxStations; ++s) {
        const StationScenario& station = unitScenario.stations[s];
        unsigned char* record = dataBlock + isd::stationDataOffset(s + 1);
        const bool active =
            isd::readField<int32_t>(stationRecords[s], isd::kStationActiveOffset) != 0;
        if (!active || station.neverNewData) {
            std::memset(record, 0, isd::kStationDataSize);
            // Forgetting the slot lets a station that is activated again deliver at once, even
            // within a slot it had already served.
            lastSampleSlot[s] = -1;
            continue;
        }
        // With every = 3, samples 0, 1 and 2 share slot 0 and sample 3 opens slot 1, so the
        // station is new on calls 1, 4, 7. A clock or an advance may skip slots; only the current
        // one is delivered.
        const int64_t slot = n / station.every;
        if (station.hold || slot == lastSampleSlot[s]) {
            record[isd::kNewDataOffset] = 0;  // the last sample stays, no longer new
            continue;
        }
        lastSampleSlot[s] = slot;
        writeStationRecord(sampleAt(station, unitScenario.room, s + 1, n, headingOffset[s]), true,
                           record);
    }
    std::memcpy(block, dataBlock, isd::kDataBlockSize);
    // Only the stations written a new sample above have their new-data byte set.
    note += " new=" + freshStations(dataBlock);
    return 1;
}

int32_t SimUnit::sendScript(const char* /*text*/, std::string& note) {
    // Counted before the lookup to match the list's 1-based numbers, and failed calls count too:
    // with 2 listed, only the second call fails.
    ++scriptCalls;
    const auto& failing = unitScenario.failScriptCalls;
    if (std::find(failing.begin(), failing.end(), scriptCalls) != failing.end()) {
        note += kFault;
        return 0;
    }
    return 1;
}

int32_t SimUnit::resetHeading(int32_t station, uint64_t nowMicroseconds, std::string& note) {
    if (!validStation(station)) {
        note += kNoStation;
        return 0;
    }
    if (unitScenario.failHeadingReset) {
        note += kFault;
        return 0;
    }
    // From now on the station's present heading reads as azimuth 0.
    const int64_t n = sampleNumber(nowMicroseconds);
    // Measured with a heading offset of 0, so a second reset replaces the earlier offset instead
    // of adding to it.
    headingOffset[station - 1] =
        sampleAt(unitScenario.stations[station - 1], unitScenario.room, station, n, 0.0f).angles[0];
    return 1;
}

// Samples added through advance move this time only when no clock rate is set: 200 calls plus 50
// added samples read as 2.5 seconds.
float SimUnit::elapsedSeconds(uint64_t nowMicroseconds) const {
    if (unitScenario.clockRate > 0.0) {
        return static_cast<float>(static_cast<double>(nowMicroseconds - openedAt) / 1e6);
    }
    // Without a clock the unit's time runs at a nominal 100 samples a second.
    return static_cast<float>(static_cast<double>(dataCalls + sampleOffset) / 100.0);
}

int32_t SimUnit::stationConfigWord(int32_t station, int32_t offset) const {
    // Neither argument is checked here; the caller must pass a station from 1 to 8 and an offset
    // whose word lies inside the record.
    return isd::readField<int32_t>(stationRecords[station - 1], static_cast<std::size_t>(offset));
}

}  // namespace isdsim
