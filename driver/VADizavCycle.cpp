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
#include "platform/ByteOrder.h"
#include "platform/Platform.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"

namespace {

constexpr uint32_t kCycleWaitMilliseconds = 10;
constexpr float kFeetPerMetre = 3.28084f;  // 0x4051F948
constexpr int16_t kAnalogMin = 0;
constexpr int16_t kAnalogMax = 255;
constexpr int16_t kAnalogCentre = 127;
constexpr uint32_t kValuatorOffset = 36;  // offset of the valuators in a ConData

// The unit's 0 to 255 mapped onto -1 ... 1, with 127 as the centre.
float normaliseAnalog(int16_t value) {
    const float centred = static_cast<float>(value - kAnalogCentre);
    return value > kAnalogCentre ? centred / 128.0f : centred / 127.0f;
}

// Metres to feet in double precision, stored in single precision.
float toFeet(float metres) {
    return static_cast<float>(static_cast<double>(kFeetPerMetre) * static_cast<double>(metres));
}

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Bit for bit the same six floats (so equal NaNs are the same, and 0 and -0 are not). Field by
// field: the pose was just stored float by float, and wider loads would wait for the stores.
bool sameBits(const TrackerPose& first, const TrackerPose& second) {
    return floatBits(first.x) == floatBits(second.x) && floatBits(first.y) == floatBits(second.y) &&
           floatBits(first.z) == floatBits(second.z) &&
           floatBits(first.azim) == floatBits(second.azim) &&
           floatBits(first.elev) == floatBits(second.elev) &&
           floatBits(first.roll) == floatBits(second.roll);
}

// The six pose words are identical: such records are the same for sameTraData.
bool samePoseWords(const TraData& first, const TraData& second) {
    return first.x == second.x && first.y == second.y && first.z == second.z &&
           first.azim == second.azim && first.elev == second.elev && first.roll == second.roll;
}

// Counts, the valuator words in use, button bytes and their number identical: such records
// are the same for sameConData, which compares no more than these.
bool sameControllerWords(const ConData& first, const ConData& second) {
    if (first.valuatorCount != second.valuatorCount || first.buttonCount != second.buttonCount ||
        first.buttonBytes != second.buttonBytes ||
        std::memcmp(first.buttons, second.buttons, sizeof first.buttons) != 0) {
        return false;
    }
    const uint32_t count = platform::networkToHost32(first.valuatorCount);
    const uint32_t valuators = count < kMaxValuators ? count : kMaxValuators;
    for (uint32_t k = 0; k < valuators; ++k) {
        if (first.valuators[k] != second.valuators[k]) return false;
    }
    return true;
}

}  // namespace

void VADizav::printStationIds(uint32_t station, const char* label, uint32_t recordNumber) const {
    if (!cycleDebugOn) return;
    printer->debug("VADizav: rawID: ", false);
    std::cout << station << label << recordNumber;
    endMessageLine();
}

int32_t VADizav::recvData(uint32_t* changeMasks, int32_t /*arg*/) {
    // The printer is the device's own copy and nothing changes it during a cycle, so its
    // DEBUG gate is read once for the cycle's many DEBUG lines.
    cycleDebugOn = printer->isDebugOn();
    if (cycleDebugOn) printer->debug("VADizav: \"recvData\" called.");
    uint32_t* trackerMask = changeMasks;
    uint32_t* controllerMask = changeMasks != nullptr ? changeMasks + 1 : nullptr;
    if (trackerSettings != nullptr && trackerMask != nullptr) clearChangeMask(*trackerMask);
    if (controllerSettings != nullptr && controllerMask != nullptr) {
        clearChangeMask(*controllerMask);
    }

    platform::sleepMilliseconds(kCycleWaitMilliseconds);
    ISD_GetData(trackerHandle, stationData);
    if (dataEnabled == nullptr || *dataEnabled == 0) return -1;

    if (cycleDebugOn) printer->debug("VADizav: Checking the data format.");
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
            // A record with the last one's words (the common case) is the same without
            // decoding them and without a call; the others are compared in the store.
            if (built > 0) {
                trackerDelivered = samePoseWords(lastTraData[s - 1], workTraData) ||
                                   storeTrackerRecord(s, trackerNumber, trackerMask);
            }
        }
        bool controllerDelivered = false;
        if (controllerBuilt) {
            controllerDelivered = sameControllerWords(lastConData[s - 1], workConData) ||
                                  storeControllerRecord(s, controllerNumber, controllerMask);
        }
        anyDelivered = anyDelivered || trackerDelivered || controllerDelivered;
    }
    if (!anyDelivered && cycleDebugOn) printer->warning("VADizav: No valid data received.");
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
    // Numbers and counts are unsigned words, converted in place (no call per word).
    record.id = platform::hostToNetwork32(recordNumber);
    record.valuatorOffset = platform::hostToNetwork32(kValuatorOffset);
    if (entry->valuatorCount <= kMaxValuators) {
        record.valuatorCount = platform::hostToNetwork32(entry->valuatorCount);
    }
    const uint32_t valuatorCount = platform::networkToHost32(record.valuatorCount);
    record.buttonOffset = platform::hostToNetwork32(kValuatorOffset + 4 * valuatorCount);
    if (entry->buttonCount <= kMaxButtons) {
        record.buttonCount = platform::hostToNetwork32(entry->buttonCount);
    }

    uint8_t* data = stationRecord(station);
    const uint32_t buttons = entry->buttonCount < kMaxButtons ? entry->buttonCount : kMaxButtons;
    ButtonPlan& plan = buttonPlan[station - 1];
    if (!plan.valid || plan.buttonCount != record.buttonCount ||
        plan.buttonBytes != record.buttonBytes) {
        // Each button pressed alone on a copy with the record's counts shows the bit its
        // setButton call writes. Walking back from the last call, a bit belongs to the last
        // call that writes it; the buttons past the unit's eight are never pressed, so their
        // bits end up clear.
        ConData probe = record;
        uint32_t written[kMaxButtons] = {};
        for (uint32_t j = 0; j < buttons; ++j) {
            std::memset(probe.buttons, 0, sizeof probe.buttons);
            setButton(probe, entry->buttonOrder[j], 1);
            std::memcpy(&written[j], probe.buttons, sizeof written[j]);
        }
        uint32_t writtenLater = 0;
        for (uint32_t j = kMaxButtons; j-- > static_cast<uint32_t>(isd::kButtonCount);) {
            writtenLater |= written[j];
        }
        for (uint32_t j = static_cast<uint32_t>(isd::kButtonCount); j-- > 0;) {
            plan.unitButton[j] = written[j] & ~writtenLater;
            writtenLater |= written[j];
        }
        plan.untouched = ~writtenLater;
        plan.buttonCount = record.buttonCount;
        plan.buttonBytes = record.buttonBytes;
        plan.valid = true;
    }
    // The bits of pressed buttons set, those of released buttons cleared, the rest kept.
    uint32_t bits = 0;
    std::memcpy(&bits, record.buttons, sizeof bits);
    uint32_t pressedBits = 0;
    for (uint32_t j = 0; j < static_cast<uint32_t>(isd::kButtonCount); ++j) {
        if (isd::readWord(data, isd::kButtonsOffset + 4 * j) != 0) {
            pressedBits |= plan.unitButton[j];
        }
    }
    bits = (bits & plan.untouched) | pressedBits;
    std::memcpy(record.buttons, &bits, sizeof bits);

    int16_t analog[isd::kAnalogCount];
    for (int32_t k = 0; k < isd::kAnalogCount; ++k) {
        const size_t offset = isd::kAnalogOffset + 2 * static_cast<size_t>(k);
        int16_t value = isd::readInt16(data, offset);
        if (value < kAnalogMin) value = kAnalogMin;
        if (value > kAnalogMax) value = kAnalogMax;
        isd::writeInt16(data, offset, value);
        analog[k] = value;
    }
    printStationIds(station, " newConID: ", recordNumber);

    // Only two analog values exist, whatever the controller's count says.
    const uint32_t valuators = entry->valuatorCount < static_cast<uint32_t>(isd::kAnalogCount)
                                   ? entry->valuatorCount
                                   : static_cast<uint32_t>(isd::kAnalogCount);
    const uint32_t lastOutput = valuatorCount < kMaxValuators ? valuatorCount : kMaxValuators;
    for (uint32_t k = 1; k <= valuators; ++k) {
        // Normalising, scaling and encoding depend on the analog value and on settings that
        // change only in init: an unchanged value gives the last word.
        ValuatorMemo& memo = valuatorMemo[station - 1][k - 1];
        if (!memo.valid || memo.analog != analog[k - 1]) {
            const float normalised = normaliseAnalog(analog[k - 1]);
            memo.word = encodeValuator(controllerSettings->scaleValuator(station, k, normalised));
            memo.analog = analog[k - 1];
            memo.valid = true;
        }
        const uint32_t target = entry->valuatorOrder[k - 1];
        if (target != 0 && target <= lastOutput) record.valuators[target - 1] = memo.word;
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
    record.id = platform::hostToNetwork32(recordNumber);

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
    // The transform and the encoding are a pure function of this pose and of frames that
    // change only in init: a pose bit for bit the last one (NaNs included) gives the last
    // words, and the calibration above has still seen every pose.
    PoseMemo& memo = poseMemo[station - 1];
    if (!memo.valid || !sameBits(memo.pose, pose)) {
        memo.pose = pose;
        if (trackerSettings->transmitterOffsetSet || trackerSettings->transmitterRotationSet ||
            entry->sensorOffsetSet || entry->sensorRotationSet || entry->sensorTranslationSet) {
            transformPose(pose, &trackerSettings->transmitterTransform, &entry->sensorTransform,
                          entry->sensorTranslation);
        }
        // A calibration library may hand back NaN or infinities; the encoding saturates them.
        memo.words[0] = encodePose(pose.x);
        memo.words[1] = encodePose(pose.y);
        memo.words[2] = encodePose(pose.z);
        memo.words[3] = encodePose(pose.azim);
        memo.words[4] = encodePose(pose.elev);
        memo.words[5] = encodePose(pose.roll);
        memo.valid = true;
    }
    record.x = memo.words[0];
    record.y = memo.words[1];
    record.z = memo.words[2];
    record.azim = memo.words[3];
    record.elev = memo.words[4];
    record.roll = memo.words[5];
    return 1;
}

bool VADizav::storeTrackerRecord(uint32_t station, uint32_t recordNumber, uint32_t* mask) {
    // An unchanged pose costs no lock; the time stamp alone does not count as a change.
    if (sameTraData(lastTraData[station - 1], workTraData)) return true;
    // Stamped only now: a record equal to the last one never reaches the host, so it costs
    // no clock reading.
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
        if (cycleDebugOn) printer->debug("VADizav: TraData storage found");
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
        if (cycleDebugOn) printer->debug("VADizav: ConData storage found");
    } else {
        printer->error("VADizav: ConData storage not found");
    }
    if (mask != nullptr) setChangeBit(*mask, recordNumber);
    lastConData[station - 1] = workConData;
    return found;
}
