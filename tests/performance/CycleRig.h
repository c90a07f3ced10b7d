// One device driven as a host drives it (createDev, init, configure, then recvData every
// cycle) against the simulated unit (or the synthetic one of tests/support): eight active
// stations, each with a wand, with transmitter and sensor frames and a calibration library.
// The waits are whatever the process's sleep hook makes of them; the caller sets it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/CBase.h"
#include "tests/performance/PerfHost.h"
#include "tests/support/VendorRoad.h"

namespace perf {

enum class Motion {
    moving,  // every station moves, its buttons and analog values change every sample
    still,   // nothing changes from one sample to the next
};

// The simulator's scenario of the unit: an IS-900 with eight active stations.
std::string unitScenario(Motion motion);
// The device's option lines: every station a wand, a transmitter offset and rotation, a
// sensor offset and rotation per station, and the calibration library at calibPath.
std::vector<std::string> deviceOptions(const std::string& calibPath);

class CycleRig {
public:
    // The host's printer has debugLevel (0: DEBUG off).
    explicit CycleRig(int32_t debugLevel = 0);
    ~CycleRig();  // stops and deletes the device and releases the vendor library
    CycleRig(const CycleRig&) = delete;
    CycleRig& operator=(const CycleRig&) = delete;

    // Loads the simulator (once per process), sets its unit, installs the vendor road
    // (tests/support/VendorRoad.h) and brings a device up with the options. False, with
    // failure() set, when any step fails; standard output of the steps is kept in
    // startOutput().
    bool start(Motion motion, const std::vector<std::string>& options);
    // Likewise on the synthetic unit, whose every record changes on every fetch.
    bool startOnSyntheticUnit(const std::vector<std::string>& options);
    // One recvData with the host's masks; its result.
    int32_t cycle();
    // The unit's handle, as the device opened it.
    int32_t unitHandle() const { return 1; }

    HostSide& host() { return hostSide; }
    CBase* device() { return dev; }
    const std::string& failure() const { return why; }
    const std::string& startOutput() const { return output; }

private:
    bool bringUp(testhost::StandInUnit unit, const std::vector<std::string>& options);
    void shutDown();

    HostSide hostSide;
    std::unique_ptr<OptionTable> table;
    CMessageH hostPrinter;
    CBase* dev = nullptr;
    bool roadInstalled = false;
    std::string why;
    std::string output;
};

}  // namespace perf
