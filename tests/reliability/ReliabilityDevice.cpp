/*
 * Runs device operations one at a time under output capture, each replacing output_ with what that
 * call printed, so messages() must be read before the next operation. init, configure, cycle and
 * stop dereference device_ unchecked, so they need a successful createDev and no earlier destroy.
 */
#include "tests/reliability/ReliabilityDevice.h"

#include <gtest/gtest.h>

#include "driver/PluginEntry.h"

namespace reliability {

const simtest::SimulatorHandle& simulator() {
    // Loaded on the first call; a failed load is kept too and not retried.
    static const simtest::SimulatorHandle loaded = simtest::loadSimulator();
    return loaded;
}

HostedDevice::HostedDevice(ConfigTable& config, Host& host, const CMessageH& printer)
    : host_(host), printerName_(printer.name) {
    OutputCapture capture;
    device_ = createDev(config.get(), const_cast<CMessageH*>(&printer));
    output_ = capture.lines();
    EXPECT_NE(device_, nullptr) << "createDev gave no device";
}

HostedDevice::~HostedDevice() { destroy(); }

int32_t HostedDevice::init() {
    DeviceInitInfo info = host_.info();
    OutputCapture capture;
    const int32_t result = device_->init(&info);
    output_ = capture.lines();
    return result;
}

int32_t HostedDevice::configure() {
    OutputCapture capture;
    const int32_t result = device_->configure();
    output_ = capture.lines();
    return result;
}

int32_t HostedDevice::cycle() {
    OutputCapture capture;
    const int32_t result = device_->recvData(host_.masks, 0);
    output_ = capture.lines();
    return result;
}

bool HostedDevice::stop() {
    OutputCapture capture;
    const bool result = device_->stop();
    output_ = capture.lines();
    return result;
}

void HostedDevice::destroy() {
    if (device_ == nullptr) return;
    OutputCapture capture;
    EXPECT_TRUE(deleteDev(device_));
    // Cleared even if deleteDev reports failure, so the destructor does not delete the device a
    // second time.
    device_ = nullptr;
    output_ = capture.lines();
}

std::vector<std::string> HostedDevice::messages(const std::string& level) const {
    // With printer P, level ERROR selects the lines beginning "P: ERROR: ".
    return linesStartingWith(output_, printerName_ + ": " + level + ": ");
}

}  // namespace reliability
