#include "tests/reliability/ReliabilityHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <sstream>

#include "frame/FixedPoint.h"
#include "platform/ByteOrder.h"
#include "platform/Platform.h"

namespace reliability {

CMessageH quietPrinter(const char* name, int32_t debugLevel) {
    CMessageH printer;
    printer.setDefaults().setName(name);
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}

HostStorage::HostStorage(Kind kind)
    : kind_(kind), printer_(quietPrinter("CDataStorage")), mutexPrinter_(quietPrinter("CMutexH")) {
    mutex_.handle = platform::createMutex();
    EXPECT_NE(mutex_.handle, nullptr) << "the host could not make a storage mutex";
    mutex_.printer = &mutexPrinter_;
    storage_.printer = &printer_;
    storage_.mutex = &mutex_;
    storage_.numberOfData = &count_;
    if (kind == Kind::Tracker) {
        storage_.trackerDataList = traRecords_;
    } else {
        storage_.controllerDataList = conRecords_;
    }
    std::memset(static_cast<void*>(traRecords_), kUntouchedByte, sizeof traRecords_);
    std::memset(static_cast<void*>(conRecords_), kUntouchedByte, sizeof conRecords_);
}

HostStorage::~HostStorage() { platform::destroyMutex(mutex_.handle); }

bool HostStorage::lock() const { return platform::lockMutex(mutex_.handle); }

bool HostStorage::unlock() const { return platform::unlockMutex(mutex_.handle); }

const void* HostStorage::slot(uint32_t n) const {
    if (kind_ == Kind::Tracker) return &traRecords_[n - 1];
    return &conRecords_[n - 1];
}

bool HostStorage::untouched(uint32_t n) const {
    const auto* bytes = static_cast<const unsigned char*>(slot(n));
    const std::size_t size = kind_ == Kind::Tracker ? sizeof(TraData) : sizeof(ConData);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != kUntouchedByte) return false;
    }
    return true;
}

std::vector<unsigned char> HostStorage::snapshot() const {
    const auto* first = static_cast<const unsigned char*>(slot(1));
    const std::size_t size = kind_ == Kind::Tracker ? sizeof traRecords_ : sizeof conRecords_;
    return std::vector<unsigned char>(first, first + size);
}

DeviceInitInfo Host::info() {
    DeviceInitInfo info{};
    info.trackerStorage = trackers.storage();
    info.controllerStorage = controllers.storage();
    info.dataEnabled = &dataEnabled;
    return info;
}

ConfigTable::ConfigTable(const char* deviceName) : table_(new CConfigH{}) {
    strings_.emplace_back(deviceName);
    table_->deviceName = strings_.back().c_str();
}

ConfigTable& ConfigTable::add(const std::string& line) {
    const uint32_t index = table_->optionCount;
    if (index >= kMaxConfigOptions) {
        ADD_FAILURE() << "the host's table holds 32 lines";
        return *this;
    }
    ConfigOption& option = table_->options[index];
    option.lineNumber = index + 1;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        strings_.push_back(word);
        if (option.name == nullptr) {
            option.name = strings_.back().c_str();
        } else if (option.argCount < kMaxConfigArgs) {
            option.args[option.argCount++] = strings_.back().c_str();
        }
    }
    table_->optionCount = index + 1;
    return *this;
}

namespace {

std::atomic<uint64_t> countedWaits{0};
std::atomic<uint64_t> countedMilliseconds{0};
std::atomic<uint64_t> countedYields{0};

void countWait(uint32_t milliseconds) {
    if (milliseconds == 0) {
        countedYields.fetch_add(1);
        return;
    }
    countedWaits.fetch_add(1);
    countedMilliseconds.fetch_add(milliseconds);
}

}  // namespace

SleepCounter::SleepCounter() {
    clear();
    platform::setSleepHook(countWait);
}

SleepCounter::~SleepCounter() { platform::setSleepHook(nullptr); }

void SleepCounter::clear() {
    countedWaits.store(0);
    countedMilliseconds.store(0);
    countedYields.store(0);
}

uint64_t SleepCounter::waits() const { return countedWaits.load(); }
uint64_t SleepCounter::milliseconds() const { return countedMilliseconds.load(); }
uint64_t SleepCounter::yields() const { return countedYields.load(); }

OutputCapture::OutputCapture() {
    std::cout.flush();
    testing::internal::CaptureStdout();
}

OutputCapture::~OutputCapture() { lines(); }

const std::vector<std::string>& OutputCapture::lines() {
    if (!capturing_) return lines_;
    std::cout.flush();
    const std::string text = testing::internal::GetCapturedStdout();
    capturing_ = false;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
    return lines_;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

int32_t word(uint32_t networkWord) { return fromNetworkWord(networkWord); }

std::vector<uint32_t> markedRecords(uint32_t mask) {
    const uint32_t value = platform::networkToHost32(mask);
    std::vector<uint32_t> records;
    for (uint32_t n = 1; n <= 32; ++n) {
        if ((value & (uint32_t{1} << (n - 1))) != 0) records.push_back(n);
    }
    return records;
}

}  // namespace reliability
