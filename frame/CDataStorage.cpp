// The plug-in's operations on the host's data storage.
#include "frame/CDataStorage.h"

#include "frame/CMessageH.h"
#include "frame/CMutexH.h"
#include "frame/ConData.h"
#include "frame/TraData.h"

namespace {

// Reports through the storage's printer; a storage without one still reaches the user.
void report(const CMessageH* printer, const char* text) {
    if (printer != nullptr) {
        printer->error(text);
        return;
    }
    CMessageH fallback;
    fallback.setDefaults().setName("CDataStorage");
    fallback.error(text);
}

// The count in use, or 0 without a count word.
uint32_t countInUse(const uint32_t* numberOfData) {
    return numberOfData != nullptr ? *numberOfData : 0;
}

}  // namespace

bool CDataStorage::setTraDataNumber(uint32_t n) {
    if (n > kMaxStorageRecords) {
        report(printer, "CDataStorage: The new number is too big.");
        return false;
    }
    if (controllerDataList != nullptr) {
        report(printer, "Delete controller data list first.");
        return false;
    }
    if (trackerDataList == nullptr) {
        report(printer, "CDataStorage: Data storage has not been created yet.");
        return false;
    }
    if (mutex == nullptr) {
        report(printer, "CDataStorage: Mutex has not been set up yet.");
        return false;
    }
    if (n == 0) {
        report(printer, "CDataStorage: the number of data is zero.");
        return false;
    }
    if (numberOfData == nullptr) {
        report(printer, "CDataStorage: Number of data has not been set up yet.");
        return false;
    }
    *numberOfData = n;
    return true;
}

bool CDataStorage::setConDataNumber(uint32_t n) {
    if (n > kMaxStorageRecords) {
        report(printer, "CDataStorage: The new number is too big.");
        return false;
    }
    if (trackerDataList != nullptr) {
        report(printer, "CDataStorage: Delete tracker data list first.");
        return false;
    }
    if (controllerDataList == nullptr) {
        report(printer, "CDataStorage: Datt Storage has not been created yet.");
        return false;
    }
    if (mutex == nullptr) {
        report(printer, "CDataStorage: Mutex has not been set up yet.");
        return false;
    }
    if (n == 0) {
        report(printer, "CDataStorage: the number of data is zero.");
        return false;
    }
    if (numberOfData == nullptr) {
        report(printer, "CDataStorage: Number of data has not been set up yet.");
        return false;
    }
    *numberOfData = n;
    return true;
}

TraData* CDataStorage::getTraData(uint32_t n) {
    // The host's arrays hold kMaxStorageRecords records, whatever the count word says.
    if (trackerDataList == nullptr || n == 0 || n > countInUse(numberOfData) ||
        n > kMaxStorageRecords) {
        return nullptr;
    }
    return &trackerDataList[n - 1];
}

ConData* CDataStorage::getConData(uint32_t n) {
    if (controllerDataList == nullptr || n == 0 || n > countInUse(numberOfData) ||
        n > kMaxStorageRecords) {
        return nullptr;
    }
    return &controllerDataList[n - 1];
}

uint32_t CDataStorage::getTraDataNumber() const {
    return trackerDataList != nullptr ? countInUse(numberOfData) : 0;
}

uint32_t CDataStorage::getConDataNumber() const {
    return controllerDataList != nullptr ? countInUse(numberOfData) : 0;
}

bool CDataStorage::lock() { return mutex != nullptr && mutex->lock(); }

bool CDataStorage::unlock() { return mutex != nullptr && mutex->unlock(); }
