/*
 * Holds the tracker table, the transmitter frame and the calibration adapter, and frees what it
 * owns. Table rows are numbered from 1, and both allocation and row changes go through the same
 * bounds-checked lookup. Whenever a rotation or offset is stored, the transform beside it is
 * rebuilt at once, so readers of the fields find the pair and its transform in agreement.
 */
#include "tracker/CTraCommonH.h"

#include "frame/HeapString.h"

CTraCommonH::CTraCommonH(const CMessageH* givenPrinter) {
    if (givenPrinter != nullptr) {
        printer = new CMessageH(*givenPrinter);
    } else {
        printer = new CMessageH();
        printer->setDefaults();
        printer->setName("CTraCommonH");
    }
    ownsPrinter = true;
    printer->setComponentLevel(3);
    printer->debug("CTraCommonH: \"constructor\" called.");
}

CTraCommonH::~CTraCommonH() {
    printer->debug("CTraCommonH: \"destructor\" called.");
    releaseCalibration();
    releaseTrackers();
    if (ownsPrinter) {
        delete printer;
    }
    printer = nullptr;
}

bool CTraCommonH::allocateTrackers(uint32_t count) {
    if (count == 0) {
        return false;
    }
    releaseTrackers();
    trackers = new TrackerEntry[count];
    trackerCount = count;
    // trackerCount must be set before this loop, because setTracker looks rows up through
    // tracker(), which refuses indexes above it.
    for (uint32_t i = 1; i <= count; ++i) {
        setTracker(i, 0, nullptr, nullptr, nullptr);
    }
    return true;
}

bool CTraCommonH::setTracker(uint32_t index, uint32_t outputId, const Matrix4* offset,
                             const Matrix4* rotation, const float* translation) {
    TrackerEntry* entry = tracker(index);
    if (entry == nullptr) {
        return false;
    }
    entry->outputId = outputId;
    entry->sensorOffset = offset != nullptr ? *offset : kZeroMatrix;
    entry->sensorOffsetSet = offset != nullptr;
    entry->sensorRotation = rotation != nullptr ? *rotation : kIdentityMatrix;
    entry->sensorRotationSet = rotation != nullptr;
    for (int i = 0; i < 3; ++i) {
        entry->sensorTranslation[i] = translation != nullptr ? translation[i] : 0.0f;
    }
    entry->sensorTranslationSet = translation != nullptr;
    // With both matrices null this yields the identity: identity rows 0 to 2 and a row 3 of (0, 0,
    // 0, 1).
    entry->sensorTransform = makeTransform(entry->sensorRotation, entry->sensorOffset);
    return true;
}

TrackerEntry* CTraCommonH::tracker(uint32_t index) {
    // Index 0 is refused explicitly, since index - 1 would wrap round in unsigned arithmetic.
    if (trackers == nullptr || index == 0 || index > trackerCount) {
        return nullptr;
    }
    return &trackers[index - 1];
}

const TrackerEntry* CTraCommonH::tracker(uint32_t index) const {
    return const_cast<CTraCommonH*>(this)->tracker(index);
}

void CTraCommonH::setTransmitterOffset(const Matrix4& offset) {
    transmitterOffset = offset;
    transmitterOffsetSet = true;
    // The rotation may still be its identity default here, so the two setters can be called in
    // either order with the same final transform.
    transmitterTransform = makeTransform(transmitterRotation, transmitterOffset);
}

void CTraCommonH::setTransmitterRotation(const Matrix4& rotation) {
    transmitterRotation = rotation;
    transmitterRotationSet = true;
    transmitterTransform = makeTransform(transmitterRotation, transmitterOffset);
}

void CTraCommonH::releaseTrackers() {
    delete[] trackers;
    // Null and 0 make a second release harmless and let tracker() refuse every index until a new
    // table exists.
    trackers = nullptr;
    trackerCount = 0;
}

void CTraCommonH::releaseCalibration() {
    if (calib == nullptr) {
        return;
    }
    // If calib_init ran without a later exit(), this destructor also calls calib_exit before
    // unloading.
    delete calib;  // unloads the library
    calib = nullptr;
    for (uint32_t i = 0; i < calibArgCount; ++i) {
        freeString(calibArgs[i]);
        calibArgs[i] = nullptr;
    }
    calibArgCount = 0;
}
