// The host's data storage for one kind of record. The host lays it out and owns it and
// everything it points to; the plug-in carries its own operations, applied to it.
// None of the operations locks; callers lock around each access.
#pragma once

#include <cstddef>
#include <cstdint>

class CMessageH;
struct CMutexH;
struct TraData;
struct ConData;

constexpr uint32_t kMaxStorageRecords = 32;

struct CDataStorage {
    // Announce that n records are in use; false with an ERROR report through printer
    // (a default printer named "CDataStorage" when the storage has none). A storage
    // without a count word refuses with "CDataStorage: Number of data has not been set up
    // yet." after the other checks.
    bool setTraDataNumber(uint32_t n);
    bool setConDataNumber(uint32_t n);
    // Record n (1 to the number in use, at most 32), or null; null without a count word.
    TraData* getTraData(uint32_t n);
    ConData* getConData(uint32_t n);
    // The number in use when this storage holds records of that kind, else 0 (also
    // without a count word).
    uint32_t getTraDataNumber() const;
    uint32_t getConDataNumber() const;
    // CMutexH lock and unlock on mutex; false, touching nothing, without one.
    bool lock();
    bool unlock();

    uint32_t hostWord0;           // the host's; not used
    TraData* trackerDataList;     // the host's array of 32 TraData, or null
    ConData* controllerDataList;  // the host's array of 32 ConData, or null
    CMessageH* printer;           // the storage's own printer; reports go through it
    uint32_t hostWord4;           // the host's; not used
    CMutexH* mutex;               // the host's mutex, or null while none is set up
    uint32_t hostWords6[2];       // the host's; not used
    uint32_t* numberOfData;       // number of records in use, shared by host and clients
};

static_assert(sizeof(void*) != 4 || offsetof(CDataStorage, trackerDataList) == 4,
              "CDataStorage layout");
static_assert(sizeof(void*) != 4 || offsetof(CDataStorage, controllerDataList) == 8,
              "CDataStorage layout");
static_assert(sizeof(void*) != 4 || offsetof(CDataStorage, printer) == 12, "CDataStorage layout");
static_assert(sizeof(void*) != 4 || offsetof(CDataStorage, mutex) == 20, "CDataStorage layout");
static_assert(sizeof(void*) != 4 || offsetof(CDataStorage, numberOfData) == 32,
              "CDataStorage layout");
