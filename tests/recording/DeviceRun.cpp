/*
 * Drives one device through its whole life and keeps the results in a form that two runs can be
 * compared by. loadVendorFrom picks the module the forwarders open and recordInto sets the
 * recorder's environment; both change state of the whole process, so they come before runDevice,
 * which goes from createDev to deleteDev under those choices. Records are kept as bytes with their
 * times zeroed, since times differ from run to run.
 */
#include "tests/recording/DeviceRun.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/PluginEntry.h"
#include "driver/unitclient/VendorLibrary.h"
#include "frame/CBase.h"
#include "platform/Platform.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"

namespace rectest {

namespace {

// Kept outside the loader function because that is a plain function pointer with nowhere to carry
// a path; the name it is asked for is ignored.
std::string vendorPath;
platform::LibraryHandle loadChosen(const char*) {
    return platform::loadLibrary(vendorPath.c_str());
}
const isd::LoaderCalls kChosenLoader{&loadChosen, &platform::findSymbol, &platform::freeLibrary};

// The record's bytes without its time stamp (seconds, microseconds) and clock reading.
template <typename Record>
std::vector<unsigned char> withoutTime(Record record) {
    record.seconds = 0;
    record.microseconds = 0;
    std::memset(&record.clock, 0, sizeof record.clock);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof record);
}

}  // namespace

void loadVendorFrom(const char* path) {
    // The old module goes first, so that the next open goes through the loader chosen below.
    isd::unloadVendorLibrary();
    if (path == nullptr) {
        isd::setLoaderCalls(nullptr);
        return;
    }
    vendorPath = path;
    EXPECT_TRUE(isd::setLoaderCalls(&kChosenLoader));
}

void recordInto(const std::string& recording, const std::string& library) {
    // A name with no file behind it keeps a configuration beside the recorder from being read.
    platform::setEnvironmentVariable("ISENSE_RECORDER_CONFIG",
                                     (recording + ".no-such.cfg").c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_LIBRARY", library.c_str());
    platform::setEnvironmentVariable("ISENSE_RECORDER_OUTPUT", recording.c_str());
}

DeviceRun runDevice(const std::vector<std::string>& lines, int cycles) {
    DeviceRun run;
    testhost::ConfigTable config("recorded");
    for (const std::string& line : lines) config.add(line);
    testhost::Host host(0, 0);
    CMessageH printer = testhost::quietPrinter("host");
    testhost::SleepCounter sleeps;
    testhost::OutputCapture capture;
    CBase* device = createDev(config.get(), &printer);
    if (device == nullptr) {
        ADD_FAILURE() << "no device";
        return run;
    }
    DeviceInitInfo info = host.info();
    const int32_t initResult = device->init(&info);
    // After a failed init, configure is skipped and counts as 0, so no cycle runs and masks stays
    // empty.
    const int32_t configureResult = initResult == 1 ? device->configure() : 0;
    if (configureResult != 0) {
        for (int c = 0; c < cycles; ++c) {
            // Two slots a cycle, even when recvData fails: cycle 3 fills masks[6] for trackers and
            // masks[7] for controllers.
            run.masks.push_back(0);
            run.masks.push_back(0);
            if (device->recvData(host.masks, 0) != 1) ADD_FAILURE() << "cycle " << c;
            run.masks[run.masks.size() - 2] = host.masks[0];
            run.masks.back() = host.masks[1];
            for (uint32_t n = 1; n <= host.trackers.count(); ++n) {
                run.records.push_back(withoutTime(host.trackers.traRecord(n)));
            }
            for (uint32_t n = 1; n <= host.controllers.count(); ++n) {
                run.records.push_back(withoutTime(host.controllers.conRecord(n)));
            }
        }
    }
    if (initResult == 1) device->stop();
    deleteDev(device);
    // Taken after deleteDev, so that messages from stopping and deleting are included.
    run.output = capture.lines();
    run.output.push_back("init " + std::to_string(initResult) + ", configure " +
                         std::to_string(configureResult));
    return run;
}

}  // namespace rectest
