/*
 * Wires one storage to a printer, mutex, count and record array inside the same object, so its
 * pointers hold only while that object lives.
 */
#include "fuzz/FuzzHost.h"

#include "fuzz/FuzzSupport.h"
#include "platform/Platform.h"

namespace fuzz {

FuzzStorage::FuzzStorage(bool trackers, uint32_t presetCount)
    : printer_(quietPrinter("CDataStorage")),
      mutexPrinter_(quietPrinter("CMutexH")),
      count_(presetCount) {
    mutex_.handle = platform::createMutex();
    mutex_.printer = &mutexPrinter_;
    storage_.printer = &printer_;
    storage_.mutex = &mutex_;
    storage_.numberOfData = &count_;
    // The list of the other kind keeps its initial value from storage_{}.
    if (trackers) {
        storage_.trackerDataList = traRecords_;
    } else {
        storage_.controllerDataList = conRecords_;
    }
}

FuzzStorage::~FuzzStorage() { platform::destroyMutex(mutex_.handle); }

}  // namespace fuzz
