// recvData, the data cycle: one data block from the unit, then for each station its
// controller record and its tracker record, each written to the host's storage only when
// it changed. The cycle allocates nothing and locks a storage only to store a record.
#include <cstring>
#include <iostream>

#include "controller/CConCommonH.h"
#include "driver/VADizav.h"
#include "frame/CDataStorage.h"
#include "frame/ChangeMask.h"
#include "frame/FixedPoint.h"
#include "platform/Platform.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"

namespace {

constexpr uint32_t kCycleWaitMilliseconds = 10;
constexpr float kFeetPerMetre = 3.28084f;  // 0x4051F948
constexpr int16_t kAnalogMin = 0;
constexpr int16_t kAnalogMax = 255;
constexpr int16_t kAnalogCentre = 127;
constexpr uint32_t kValuatorOffset = 36;   // offset of the valuators in a ConData

// The unit's 0 to 255 mapped onto -1 ... 1, with 127 as the centre.
float normaliseAnalog(int16_t value) {
    const float centred = static_cast<float>(value - kAnalogCentre);
    return value > kAnalogCentre ? centred / 128.0f : centred / 127.0f;
}

// Metres to feet in double precision, stored in single precision.
float toFeet(float metres) {
    return static_cast<float>(static_cast<double>(kFeetPerMetre) * static_cast<double>(metres));
}

}  // namespace

void VADizav::printStationIds(uint32_t station, const char* label, uint32_t recordNumber) const {
    if (!printer->isDebugOn()) return;
    printer->debug("VADizav: rawID: ", false);
    std::cout << station << label << recordNumber;
    endMessageLine();
}

int32_t VADizav::recvData(uint32_t* changeMasks, int32_t /*arg*/) {
    printer->debug("VADizav: \"recvData\" called.");
    uint32_t* trackerMask = changeMasks;
    uint32_t* controllerMask = changeMasks != nullptr ? changeMasks + 1 : nullptr;
    if (trackerSettings != nullptr && trackerMask != nullptr) clearChangeMask(*trackerMask);
    if (controllerSettings != nullptr && controllerMask != nullptr) clearChangeMask(*controllerMask);

    platform::sleepMilliseconds(kCycleWaitMilliseconds);
    ISD_GetData(trackerHandle, stationData);
    if (dataEnabled == nullptr || *dataEnabled == 0) return -1;

    printer->debug("VADizav: Checking the data format.");
    bool anyDelivered = false;
    for (uint32_t s = 1; s <= kStations; ++s) {
        uint32_t controllerNumber = 0;
        const bool controllerBuilt =
            controllerSettings != nullptr && buildControllerRecord(s, controllerNumber);
        bool trackerDelivered = false;
        if (trackerSettings != nullptr) {
            uint32_t trackerNumber = 0;
            const int32_t built = buildTrackerRecord(s, trackerNumber);
            // A failing calibration ends the cycle; earlier stations are already stored.
            if (built < 0) return -1;
            if (built > 0) trackerDelivered = storeTrackerRecord(s, trackerNumber, trackerMask);
        }
        bool controllerDelivered = false;
        if (controllerBuilt) {
            controllerDelivered = storeControllerRecord(s, controllerNumber, controllerMask);
        }
        anyDelivered = anyDelivered || trackerDelivered || controllerDelivered;
    }
    if (!anyDelivered && printer->isDebugOn()) printer->warning("VADizav: No valid data received.");
    return 1;
}

bool VADizav::buildControllerRecord(uint32_t station, uint32_t& recordNumber) {
    const ControllerEntry* entry = controllerSettings->controller(station);
    recordNumber = controllerEnabled[station - 1] && entry != nullptr
                       ? entry->outputId + controllerSettings->outputBase
                       : 0;
    printStationIds(station, " newConID: ", recordNumber);
    if (recordNumber == 0 || recordNumber > kMaxStorageRecords) return false;

    // The work record is not cleared: fields no order maps keep what was last written.
    // The time stamp is set when the record is stored (storeControllerRecord).
    ConData& record = workConData;
    record.id = toNetworkWord(static_cast<int32_t>(recordNumber));
    record.valuatorOffset = toNetworkWord(static_cast<int32_t>(kValuatorOffset));
    if (entry->valuatorCount <= kMaxValuators) {
        record.valuatorCount = toNetworkWord(static_cast<int32_t>(entry->valuatorCount));
    }
    const uint32_t valuatorCount = static_cast<uint32_t>(fromNetworkWord(record.valuatorCount));
    record.buttonOffset = toNetworkWord(static_cast<int32_t>(kValuatorOffset + 4 * valuatorCount));
    if (entry->buttonCount <= kMaxButtons) {
        record.buttonCount = toNetworkWord(static_cast<int32_t>(entry->buttonCount));
    }

    uint8_t* data = stationRecord(station);
    const uint32_t buttons = entry->buttonCount < kMaxButtons ? entry->buttonCount : kMaxButtons;
    for (uint32_t j = 0; j < buttons; ++j) {
        // The unit has eight buttons a station; buttons beyond them are never pressed.
        const bool pressed = j < static_cast<uint32_t>(isd::kButtonCount) &&
                             isd::readWord(data, isd::kButtonsOffset + 4 * j) != 0;
        setButton(record, entry->buttonOrder[j], pressed ? 1 : 0);
    }

    float normalised[isd::kAnalogCount];
    for (int32_t k = 0; k < isd::kAnalogCount; ++k) {
        const size_t offset = isd::kAnalogOffset + 2 * static_cast<size_t>(k);
        int16_t value = isd::readInt16(data, offset);
        if (value < kAnalogMin) value = kAnalogMin;
        if (value > kAnalogMax) value = kAnalogMax;
        isd::writeInt16(data, offset, value);
        normalised[k] = normaliseAnalog(value);
    }
    printStationIds(station, " newConID: ", recordNumber);

    // Only two analog values exist, whatever the controller's count says.
    const uint32_t valuators = entry->valuatorCount < static_cast<uint32_t>(isd::kAnalogCount)
                                   ? entry->valuatorCount
                                   : static_cast<uint32_t>(isd::kAnalogCount);
    const uint32_t lastOutput = valuatorCount < kMaxValuators ? valuatorCount : kMaxValuators;
    for (uint32_t k = 1; k <= valuators; ++k) {
        const float scaled = controllerSettings->scaleValuator(station, k, normalised[k - 1]);
        const uint32_t target = entry->valuatorOrder[k - 1];
        if (target != 0 && target <= lastOutput) record.valuators[target - 1] = encodeValuator(scaled);
    }
    return true;
}

int32_t VADizav::buildTrackerRecord(uint32_t station, uint32_t& recordNumber) {
    const TrackerEntry* entry = trackerSettings->tracker(station);
    recordNumber = trackerEnabled[station - 1] && entry != nullptr
                       ? entry->outputId + trackerSettings->outputBase
                       : 0;
    printStationIds(station, " newTraID: ", recordNumber);
    if (recordNumber == 0 || recordNumber > kMaxStorageRecords) return 0;

    // The time stamp is set when the record is stored (storeTrackerRecord).
    TraData& record = workTraData;
    record.id = toNetworkWord(static_cast<int32_t>(recordNumber));

    const uint8_t* data = stationRecord(station);
    const float a0 = isd::readFloat(data, isd::kAnglesOffset);
    const float a1 = isd::readFloat(data, isd::kAnglesOffset + 4);
    const float a2 = isd::readFloat(data, isd::kAnglesOffset + 8);
    const float p0 = isd::readFloat(data, isd::kPositionOffset);
    const float p1 = isd::readFloat(data, isd::kPositionOffset + 4);
    const float p2 = isd::readFloat(data, isd::kPositionOffset + 8);
    TrackerPose& pose = workPose;
    if (trackerSettings->caveCoordinates) {
        pose.x = toFeet(p1);
        pose.y = -toFeet(p2);
        pose.z = -toFeet(p0);
        pose.azim = -a0;
        pose.elev = a1;
        pose.roll = -a2;
    } else {
        pose.x = toFeet(p0);
        pose.y = toFeet(p1);
        pose.z = toFeet(p2);
        pose.azim = a0;
        pose.elev = a1;
        pose.roll = a2;
    }
    if (trackerSettings->calib != nullptr && !trackerSettings->calib->evaluate(&pose)) return -1;
    if (fixedPositionSet[station - 1]) {
        pose.x = fixedPosition[station - 1][0];
        pose.y = fixedPosition[station - 1][1];
        pose.z = fixedPosition[station - 1][2];
    }
    if (trackerSettings->transmitterOffsetSet || trackerSettings->transmitterRotationSet ||
        entry->sensorOffsetSet || entry->sensorRotationSet || entry->sensorTranslationSet) {
        transformPose(pose, &trackerSettings->transmitterTransform, &entry->sensorTransform,
                      entry->sensorTranslation);
    }
    // A calibration library may hand back NaN or infinities; the encoding saturates them.
    record.x = encodePose(pose.x);
    record.y = encodePose(pose.y);
    record.z = encodePose(pose.z);
    record.azim = encodePose(pose.azim);
    record.elev = encodePose(pose.elev);
    record.roll = encodePose(pose.roll);
    return 1;
}

bool VADizav::storeTrackerRecord(uint32_t station, uint32_t recordNumber, uint32_t* mask) {
    // An unchanged pose costs no lock; the time stamp alone does not count as a change.
    if (sameTraData(lastTraData[station - 1], workTraData)) return true;
    // Stamped only now: a record equal to the last one never reaches the host, so it costs
    // no clock reading (a reading converts to local time, the dearest step of a record).
    stampRecord(workTraData.clock, workTraData.seconds, workTraData.microseconds);
    bool found = false;
    CDataStorage* storage = initInfo.trackerStorage;
    if (storage != nullptr) {
        storage->lock();
        if (TraData* slot = storage->getTraData(recordNumber)) {
            std::memcpy(slot, &workTraData, sizeof workTraData);
            found = true;
        }
        storage->unlock();
    }
    if (found) {
        printer->debug("VADizav: TraData storage found");
    } else {
        printer->error("VADizav: TraData storage not found");
    }
    if (mask != nullptr) setChangeBit(*mask, recordNumber);
    // Remembered even without a slot, so a missing slot is reported once per change.
    lastTraData[station - 1] = workTraData;
    return found;
}

bool VADizav::storeControllerRecord(uint32_t station, uint32_t recordNumber, uint32_t* mask) {
    if (sameConData(lastConData[station - 1], workConData)) return true;
    stampRecord(workConData.clock, workConData.seconds, workConData.microseconds);
    bool found = false;
    CDataStorage* storage = initInfo.controllerStorage;
    if (storage != nullptr) {
        storage->lock();
        if (ConData* slot = storage->getConData(recordNumber)) {
            std::memcpy(slot, &workConData, sizeof workConData);
            found = true;
        }
        storage->unlock();
    }
    if (found) {
        printer->debug("VADizav: ConData storage found");
    } else {
        printer->error("VADizav: ConData storage not found");
    }
    if (mask != nullptr) setChangeBit(*mask, recordNumber);
    lastConData[station - 1] = workConData;
    return found;
}
