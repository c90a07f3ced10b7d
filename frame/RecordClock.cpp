// The time stamp of the shared records.
#include "frame/RecordClock.h"

#include "platform/ByteOrder.h"
#include "platform/Platform.h"

void stampRecord(RecordClock& clock, uint32_t& seconds, uint32_t& microseconds) {
    // One reading feeds both the machine-order clock and the network-order time stamp.
    const platform::ClockReading reading = platform::readClock();
    clock.seconds = reading.seconds;
    clock.milliseconds = reading.milliseconds;
    clock.minutesWest = reading.minutesWest;
    clock.daylightSaving = reading.daylightSaving;
    seconds = platform::hostToNetwork32(static_cast<uint32_t>(reading.seconds));
    microseconds = platform::hostToNetwork32(uint32_t{reading.milliseconds} * 1000u);
}
