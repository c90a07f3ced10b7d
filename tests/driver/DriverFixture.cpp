/*
 * Runs a device against a simulated unit and keeps what each call printed. The simulator is loaded
 * once and reset around every test, while the device and the vendor library last for one test
 * only. A test describes its unit with useUnit and adds its options to config, then makes and
 * initialises the device and runs cycles. Each wrapper replaces the shared output, so messages()
 * sees the last call alone.
 */
#include "tests/driver/DriverFixture.h"

#include <memory>

#include "driver/unitclient/VendorLibrary.h"
#include "frame/FixedPoint.h"

namespace drivertest {

namespace {

// Loaded once per test executable and kept, so that the forwarders' load by bare name
// finds this module.
simtest::SimulatorHandle* loadedSimulator = nullptr;

}  // namespace

std::string calibProbePath() { return TRACK_CALIB_PROBE; }
std::string calibInitOnlyPath() { return TRACK_CALIB_INIT_ONLY; }

void DriverTest::SetUpTestSuite() {
    // This runs once for every suite; the check keeps the handle loaded by the first.
    if (loadedSimulator == nullptr) {
        loadedSimulator = new simtest::SimulatorHandle(simtest::loadSimulator());
    }
}

// Valid only after SetUpTestSuite has run, as the pointer is null until then.
const simtest::SimulatorHandle& DriverTest::sim() { return *loadedSimulator; }

void DriverTest::SetUp() {
    // A fatal failure here keeps GoogleTest from running the test body.
    ASSERT_TRUE(sim().isLoaded()) << sim().error();
    sim().reset();
}

void DriverTest::TearDown() {
    if (device != nullptr) {
        OutputCapture quiet;
        deleteDev(device);
        device = nullptr;
    }
    // A device deleted without stop leaves its unit open and the library loaded; every test
    // starts with the library to be loaded afresh, whatever ran before it.
    isd::unloadVendorLibrary();
    isd::reportLoadingTo(nullptr);
    sim().reset();
}

void DriverTest::useUnit(const std::string& scenario) {
    std::string error;
    ASSERT_TRUE(sim().loadScenario(scenario, &error)) << error;
}

CBase* DriverTest::create(const CMessageH* printer) {
    OutputCapture capture;
    // The device is kept for TearDown to delete, so a test need not do it.
    device = createDev(config.get(), const_cast<CMessageH*>(printer));
    output = capture.lines();
    return device;
}

int32_t DriverTest::createAndInit() {
    if (create(&hostPrinter) == nullptr) {
        ADD_FAILURE() << "createDev gave no device";
        // 0 differs from init's success value of 1, so the caller's assertion stops the test
        // before it uses a null device.
        return 0;
    }
    return init();
}

int32_t DriverTest::init() {
    DeviceInitInfo info = host.info();
    OutputCapture capture;
    const int32_t result = device->init(&info);
    output = capture.lines();
    return result;
}

int32_t DriverTest::cycle() {
    OutputCapture capture;
    const int32_t result = device->recvData(host.masks, 0);
    output = capture.lines();
    return result;
}

int32_t DriverTest::configure() {
    OutputCapture capture;
    const int32_t result = device->configure();
    output = capture.lines();
    return result;
}

bool DriverTest::stop() {
    OutputCapture capture;
    const bool result = device->stop();
    output = capture.lines();
    return result;
}

bool DriverTest::printInfo() {
    OutputCapture capture;
    const bool result = device->printInfo();
    output = capture.lines();
    return result;
}

std::vector<std::string> DriverTest::calls(const std::string& prefix) const {
    return sim().journalLinesStartingWith(prefix);
}

std::vector<std::string> DriverTest::messages(const std::string& level) const {
    // For ERROR, a line made of the printer's name, ": ERROR: " and a text yields just the text;
    // other lines are skipped.
    const std::string prefix = std::string(hostPrinter.name) + ": " + level + ": ";
    std::vector<std::string> found;
    for (const std::string& line : output) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}

int32_t word(uint32_t networkWord) { return fromNetworkWord(networkWord); }

std::vector<int> maskBytes(uint32_t mask) {
    // Reads the bytes in memory order, so record 1 gives {0, 0, 0, 1} whatever the machine's byte
    // order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&mask);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

}  // namespace drivertest
