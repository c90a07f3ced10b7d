/*
 * Supplies the host's side of a driver test: storages wired to their mutex and printers, an option
 * table of C strings, a log of requested waits and captured standard output. Host::info hands out
 * pointers into the Host object itself, so that object has to outlive their use. The wait log
 * belongs to the whole process: a new SleepRecorder clears it, and destroying one removes the
 * hook.
 */
#include "tests/driver/HostFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sstream>

#include "platform/Platform.h"

namespace drivertest {

CMessageH quietPrinter(const char* name, int32_t debugLevel) {
    CMessageH printer;
    printer.setDefaults().setName(name);
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}

// The storage points at members of this same object, which is why copying is deleted. It holds the
// address of count_, so setCount and anyone counting through the storage work on one number.
HostStorage::HostStorage(Kind kind)
    : printer_(quietPrinter("CDataStorage")), mutexPrinter_(quietPrinter("CMutexH")) {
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

// The first word becomes the name and the rest the arguments, so "port 010" gives "port" with the
// single argument "010". A line beyond the table's room fails the test and is dropped.
ConfigTable& ConfigTable::add(const std::string& line, uint32_t lineNumber) {
    const uint32_t index = table_->optionCount;
    EXPECT_LT(index, kMaxConfigOptions) << "the host's table holds 32 lines";
    if (index >= kMaxConfigOptions) return *this;
    ConfigOption& option = table_->options[index];
    option.lineNumber = lineNumber != 0 ? lineNumber : index + 1;
    std::istringstream words(line);
    std::string word;
    bool first = true;
    while (words >> word) {
        // The table keeps bare pointers into these strings. A deque leaves its elements in place
        // on push_back, whereas a vector could move them and leave earlier pointers dangling.
        strings_.push_back(word);
        if (first) {
            option.name = strings_.back().c_str();
            first = false;
        } else {
            option.args[option.argCount++] = strings_.back().c_str();
        }
    }
    table_->optionCount = index + 1;
    return *this;
}

namespace {

constexpr uint32_t kKeptWaits = 256;
std::atomic<uint32_t> recordedWaits{0};
std::atomic<uint64_t> recordedYields{0};
uint32_t waitLog[kKeptWaits];

void recordWait(uint32_t milliseconds) {
    if (milliseconds == 0) {
        recordedYields.fetch_add(1);
        return;
    }
    // Each wait claims its own slot atomically; waits past the 256th are counted but not stored.
    const uint32_t slot = recordedWaits.fetch_add(1);
    if (slot < kKeptWaits) waitLog[slot] = milliseconds;
}

}  // namespace

SleepRecorder::SleepRecorder() {
    clear();
    platform::setSleepHook(recordWait);
}

SleepRecorder::~SleepRecorder() { platform::setSleepHook(nullptr); }

void SleepRecorder::clear() {
    recordedWaits.store(0);
    recordedYields.store(0);
}

std::vector<uint32_t> SleepRecorder::waits() const {
    const uint32_t count = recordedWaits.load();
    // The counter can run past the array, so the copy is limited to the slots that exist.
    return std::vector<uint32_t>(waitLog, waitLog + (count < kKeptWaits ? count : kKeptWaits));
}

uint64_t SleepRecorder::yields() const { return recordedYields.load(); }

OutputCapture::OutputCapture() {
    std::cout.flush();
    testing::internal::CaptureStdout();
}

// Ends a capture nobody has read, because googletest allows only one capture of standard output at
// a time.
OutputCapture::~OutputCapture() { text(); }

const std::string& OutputCapture::text() {
    if (capturing_) {
        std::cout.flush();
        text_ = testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return text_;
}

std::vector<std::string> OutputCapture::lines() { return splitLines(text()); }

std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) line += c == '\n' ? std::string(" | ") : std::string(1, c);
    // Trailing separators go: "a\nb\n" first becomes "a | b | " and then "a | b".
    while (line.size() >= 3 && line.compare(line.size() - 3, 3, " | ") == 0)
        line.resize(line.size() - 3);
    return line;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        // A last line without a line end still counts, while a final line end adds no empty line.
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> linesContaining(const std::vector<std::string>& lines,
                                         const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}

}  // namespace drivertest
