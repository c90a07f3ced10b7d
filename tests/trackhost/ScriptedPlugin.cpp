// A device plug-in for trackhost's tests: it exports createDev and deleteDev like any
// plug-in, and its device does what its configuration's option lines script, so the
// tests can make each operation fail and can predict every record.
//
//   init N / configure N   the result of that operation (default 1 and 2)
//   start false / stop false / delete false
//   records T C            announce T tracker and C controller records at init, after the
//                          records the storages already hold
//   fail-cycle K           recvData returns -1 in cycle K
//   create null            createDev returns no device
//   report-error           init prints an ERROR line, and succeeds all the same
//   interrupt STEP [K]     calls the interrupt hook (scriptedSetInterruptHook) in STEP:
//                          init, configure, start, stop, or cycle K
//
// Each cycle k writes its tracker n (1 to T) when k is a multiple of n, with x = k,
// y = n, z = -k / 4 feet and azimuth 10 k degrees, and its controller 1 on every cycle,
// with valuator 1 = k / 10 and button 1 pressed in odd cycles. Its records follow those
// the storages held before init, and are marked even where the storage has no room, as
// a device does.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "frame/CBase.h"
#include "frame/CConfigH.h"
#include "frame/CDataStorage.h"
#include "frame/ChangeMask.h"
#include "frame/ConData.h"
#include "frame/DeviceInitInfo.h"
#include "frame/FixedPoint.h"
#include "frame/ParseHelpers.h"
#include "frame/TraData.h"
#include "platform/Export.h"

namespace {

void (*interruptHook)() = nullptr;

class ScriptedDevice final : public CBase {
public:
    ScriptedDevice(CConfigH* config, CMessageH* hostPrinter) : CBase(hostPrinter), config(config) {}
    ~ScriptedDevice() { printer->info("ScriptedDevice: deleted."); }

    int32_t init(DeviceInitInfo* info) override {
        for (uint32_t i = 0; i < config->optionCount; ++i) apply(config->options[i]);
        host = *info;
        printer->info("ScriptedDevice: init.");
        if (reportError) printer->error("ScriptedDevice: something is wrong, carrying on.");
        if (initResult == 1 && trackers > 0) {
            host.trackerStorage->lock();
            trackerBase = host.trackerStorage->getTraDataNumber();
            host.trackerStorage->setTraDataNumber(trackerBase + trackers);
            host.trackerStorage->unlock();
        }
        if (initResult == 1 && controllers > 0) {
            host.controllerStorage->lock();
            controllerBase = host.controllerStorage->getConDataNumber();
            host.controllerStorage->setConDataNumber(controllerBase + controllers);
            host.controllerStorage->unlock();
        }
        interruptIn("init");
        return initResult;
    }
    bool start() override {
        interruptIn("start");
        return startResult;
    }
    int32_t configure() override {
        interruptIn("configure");
        return configureAnswer;
    }
    bool stop() override {
        printer->info("ScriptedDevice: stop.");
        interruptIn("stop");
        return stopResult;
    }
    bool printInfo() override { return true; }
    int32_t recvData(uint32_t* masks, int32_t) override {
        ++cycle;
        clearChangeMask(masks[0]);
        clearChangeMask(masks[1]);
        if (cycle == failCycle) return -1;
        if (interruptCycle == cycle) interruptIn("cycle");
        for (uint32_t n = 1; n <= trackers; ++n) {
            if (cycle % n != 0) continue;
            TraData record;
            record.id = toNetworkWord(static_cast<int32_t>(n));
            record.x = encodePose(static_cast<float>(cycle));
            record.y = encodePose(static_cast<float>(n));
            record.z = encodePose(-static_cast<float>(cycle) / 4);
            record.azim = encodePose(10.0f * static_cast<float>(cycle));
            host.trackerStorage->lock();
            if (TraData* slot = host.trackerStorage->getTraData(trackerBase + n)) *slot = record;
            host.trackerStorage->unlock();
            setChangeBit(masks[0], trackerBase + n);
        }
        if (controllers > 0) {
            ConData record;
            record.id = toNetworkWord(1);
            record.valuatorCount = toNetworkWord(1);
            record.buttonCount = toNetworkWord(2);
            record.valuators[0] = encodeValuator(static_cast<float>(cycle) / 10);
            setButton(record, 1, static_cast<int32_t>(cycle % 2));
            host.controllerStorage->lock();
            if (ConData* slot = host.controllerStorage->getConData(controllerBase + 1)) {
                *slot = record;
            }
            host.controllerStorage->unlock();
            setChangeBit(masks[1], controllerBase + 1);
        }
        return 1;
    }
    int32_t sendData(int32_t, int32_t) override { return -1; }

    bool deleteResult = true;

private:
    void interruptIn(const char* step) {
        if (interruptStep == step && interruptHook != nullptr) interruptHook();
    }

    void apply(const ConfigOption& option) {
        const char* first = option.argCount > 0 ? option.args[0] : "";
        const char* second = option.argCount > 1 ? option.args[1] : "0";
        if (compareNoCase(option.name, "init") == 0) initResult = toInteger(first);
        else if (compareNoCase(option.name, "configure") == 0) configureAnswer = toInteger(first);
        else if (compareNoCase(option.name, "start") == 0) startResult = false;
        else if (compareNoCase(option.name, "stop") == 0) stopResult = false;
        else if (compareNoCase(option.name, "delete") == 0) deleteResult = false;
        else if (compareNoCase(option.name, "fail-cycle") == 0)
            failCycle = static_cast<uint32_t>(toInteger(first));
        else if (compareNoCase(option.name, "report-error") == 0) reportError = true;
        else if (compareNoCase(option.name, "interrupt") == 0) {
            interruptStep = first;
            interruptCycle = static_cast<uint32_t>(toInteger(second));
        } else if (compareNoCase(option.name, "records") == 0) {
            trackers = static_cast<uint32_t>(toInteger(first));
            controllers = static_cast<uint32_t>(toInteger(second));
        }
    }

    CConfigH* config;
    DeviceInitInfo host{};
    int32_t initResult = 1;
    int32_t configureAnswer = 2;
    bool startResult = true;
    bool stopResult = true;
    uint32_t trackers = 0;
    uint32_t controllers = 0;
    uint32_t failCycle = 0;
    bool reportError = false;
    uint32_t cycle = 0;
    uint32_t trackerBase = 0;  // records the storages held before init
    uint32_t controllerBase = 0;
    std::string interruptStep;
    uint32_t interruptCycle = 0;
};

bool asksForNoDevice(const CConfigH* config) {
    for (uint32_t i = 0; config != nullptr && i < config->optionCount; ++i) {
        const ConfigOption& option = config->options[i];
        if (compareNoCase(option.name, "create") == 0 && option.argCount > 0 &&
            compareNoCase(option.args[0], "null") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

TRACK_EXPORT CBase* TRACK_CDECL createDev(CConfigH* config, CMessageH* printer) {
    if (asksForNoDevice(config)) return nullptr;
    return new (std::nothrow) ScriptedDevice(config, printer);
}

// The function that "interrupt STEP" calls: the test's stand-in for Ctrl+C.
TRACK_EXPORT void TRACK_CDECL scriptedSetInterruptHook(void (*hook)()) { interruptHook = hook; }

TRACK_EXPORT bool TRACK_CDECL deleteDev(CBase* device) {
    if (device == nullptr) return false;
    auto* scripted = static_cast<ScriptedDevice*>(device);
    const bool result = scripted->deleteResult;
    delete scripted;
    return result;
}

}  // extern "C"
