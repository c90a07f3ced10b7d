#include "tests/support/TestHost.h"

#include <cstring>

#include "platform/Platform.h"

namespace testhost {

CMessageH quietPrinter(const char* name, int32_t debugLevel) {
    CMessageH printer;
    printer.setDefaults().setName(name);
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}

HostStorage::HostStorage(Kind kind, uint32_t presetCount)
    : kind_(kind),
      printer_(quietPrinter("CDataStorage")),
      mutexPrinter_(quietPrinter("CMutexH")),
      count_(presetCount) {
    mutex_.handle = platform::createMutex();
    mutex_.printer = &mutexPrinter_;
    storage_.printer = &printer_;
    storage_.mutex = &mutex_;
    storage_.numberOfData = &count_;
    if (kind == Kind::Tracker) {
        storage_.trackerDataList = traRecords_;
    } else {
        storage_.controllerDataList = conRecords_;
    }
}

HostStorage::~HostStorage() { platform::destroyMutex(mutex_.handle); }

bool HostStorage::lock() const { return platform::lockMutex(mutex_.handle); }

bool HostStorage::unlock() const { return platform::unlockMutex(mutex_.handle); }

void HostStorage::fill(unsigned char byte) {
    fillByte_ = byte;
    std::memset(static_cast<void*>(traRecords_), byte, sizeof traRecords_);
    std::memset(static_cast<void*>(conRecords_), byte, sizeof conRecords_);
}

const void* HostStorage::slot(uint32_t n) const {
    if (kind_ == Kind::Tracker) return &traRecords_[n - 1];
    return &conRecords_[n - 1];
}

std::size_t HostStorage::recordSize() const {
    return kind_ == Kind::Tracker ? sizeof(TraData) : sizeof(ConData);
}

bool HostStorage::untouched(uint32_t n) const {
    const auto* bytes = static_cast<const unsigned char*>(slot(n));
    for (std::size_t i = 0; i < recordSize(); ++i) {
        if (bytes[i] != fillByte_) return false;
    }
    return true;
}

std::vector<unsigned char> HostStorage::snapshot() const {
    const auto* first = static_cast<const unsigned char*>(slot(1));
    return std::vector<unsigned char>(first, first + recordSize() * kMaxStorageRecords);
}

DeviceInitInfo Host::info() {
    DeviceInitInfo info{};
    info.trackerStorage = trackers.storage();
    info.controllerStorage = controllers.storage();
    info.dataEnabled = &dataEnabled;
    return info;
}

}  // namespace testhost
