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

// The checks of announcing a count, in the order the host's storage makes them; only the
// texts of the two list checks differ between the kinds of record.
struct CountTexts {
    const char* otherListSet;  // the storage holds the other kind of record
    const char* listMissing;   // the storage has no array for this kind
};

bool setNumberInUse(const CMessageH* printer, uint32_t n, bool otherListSet, bool listMissing,
                    bool mutexMissing, uint32_t* numberOfData, const CountTexts& texts) {
    const char* failure = nullptr;
    if (n > kMaxStorageRecords) {
        failure = "CDataStorage: The new number is too big.";
    } else if (otherListSet) {
        failure = texts.otherListSet;
    } else if (listMissing) {
        failure = texts.listMissing;
    } else if (mutexMissing) {
        failure = "CDataStorage: Mutex has not been set up yet.";
    } else if (n == 0) {
        failure = "CDataStorage: the number of data is zero.";
    } else if (numberOfData == nullptr) {
        failure = "CDataStorage: Number of data has not been set up yet.";
    }
    if (failure != nullptr) {
        report(printer, failure);
        return false;
    }
    *numberOfData = n;
    return true;
}

}  // namespace

bool CDataStorage::setTraDataNumber(uint32_t n) {
    // The tracker text carries no class prefix; it stays as hosts know it.
    static const CountTexts texts{"Delete controller data list first.",
                                  "CDataStorage: Data storage has not been created yet."};
    return setNumberInUse(printer, n, controllerDataList != nullptr, trackerDataList == nullptr,
                          mutex == nullptr, numberOfData, texts);
}

bool CDataStorage::setConDataNumber(uint32_t n) {
    static const CountTexts texts{"CDataStorage: Delete tracker data list first.",
                                  "CDataStorage: Datt Storage has not been created yet."};
    return setNumberInUse(printer, n, trackerDataList != nullptr, controllerDataList == nullptr,
                          mutex == nullptr, numberOfData, texts);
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
