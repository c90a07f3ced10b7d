/*
 * Builds the device's init record over the host's own storages and enable word, and tests bits in
 * the change masks.
 */
#include "trackhost/HostSide.h"

#include <cstring>

#include "frame/FixedPoint.h"

HostSide::HostSide(const std::string& deviceName, const PrinterSettings& settings)
    : trackers(HostStorage::Kind::tracker, settings.makePrinter("trackhost")),
      controllers(HostStorage::Kind::controller, settings.makePrinter("trackhost")),
      printer(settings.makePrinter(deviceName.empty() ? "trackhost" : deviceName.c_str())) {
    std::memset(&info, 0, sizeof info);
    // These pointers lead into this same object, so it must stay in place while the device uses
    // them.
    info.trackerStorage = trackers.storage();
    info.controllerStorage = controllers.storage();
    info.dataEnabled = &enableWord;
}

bool isRecordMarked(uint32_t mask, uint32_t n) {
    if (n < 1 || n > 32) return false;
    // After conversion, a value of 5 (binary 101) marks records 1 and 3.
    const auto value = static_cast<uint32_t>(fromNetworkWord(mask));
    return ((value >> (n - 1)) & 1u) != 0;
}
