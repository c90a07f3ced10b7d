// One device as the reliability tests host it: made through createDev with the host's
// printer, its operations run through the slots of CBase with standard output captured,
// destroyed through deleteDev. The simulator module is loaded once per test executable and
// kept, so that the forwarders' load of the vendor library by bare name finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/CBase.h"
#include "frame/CMessageH.h"
#include "tests/reliability/ReliabilityHost.h"
#include "tests/support/SimulatorHandle.h"

namespace reliability {

// The simulator of this test executable (check isLoaded() before use).
const simtest::SimulatorHandle& simulator();

class HostedDevice {
public:
    // createDev(config, printer); the host and the printer must outlive the device.
    HostedDevice(ConfigTable& config, Host& host, const CMessageH& printer);
    ~HostedDevice();  // deleteDev when still alive
    HostedDevice(const HostedDevice&) = delete;
    HostedDevice& operator=(const HostedDevice&) = delete;

    bool made() const { return device_ != nullptr; }

    // Each runs one operation with standard output captured into output().
    int32_t init();
    int32_t configure();
    int32_t cycle();
    bool stop();
    void destroy();  // deleteDev; later calls do nothing

    // A data cycle without capture, for long runs.
    int32_t quietCycle() { return device_->recvData(host_.masks, 0); }

    // Lines of output of the last operation run with capture.
    const std::vector<std::string>& output() const { return output_; }
    // Those of them printed at level ("ERROR", "INFO" ...) by the host's printer.
    std::vector<std::string> messages(const std::string& level) const;

private:
    Host& host_;
    std::string printerName_;
    CBase* device_ = nullptr;
    std::vector<std::string> output_;
};

}  // namespace reliability
