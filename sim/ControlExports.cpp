// The simulator's control interface (sim/SimControl.h).
#include "sim/SimControl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/Simulator.h"

using isdsim::Simulator;
using isdsim::StationScenario;

namespace {

// Calls call with the simulator inside a try, so that a throw from either instance() or call
// becomes 0 and no C++ exception crosses the C interface below. The result of call is returned as
// an int32_t, so a lambda passed here has to return a number even when its function has nothing to
// tell.
template <typename Call>
int32_t guarded(Call&& call) {
    try {
        return call(Simulator::instance());
    } catch (...) {
        return 0;
    }
}

// Copies text into buffer, cut to size - 1 bytes and NUL-terminated.
void copyOut(const std::string& text, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return;
    // One byte is kept for the NUL: "abcdef" with size 4 arrives as "abc", and size 1 gives an
    // empty string.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

extern "C" {

int32_t TRACK_CDECL isdsim_loadScenarioText(const char* text, char* error, int32_t errorSize) {
    return guarded([&](Simulator& s) {
        std::string message;
        // A null text never reaches the simulator: the comma expression sets the message and
        // yields false, so the refusal leaves through the same copyOut and return as a failed
        // load.
        const bool ok = text != nullptr ? s.loadScenarioText(text, message)
                                        : (message = "no scenario text", false);
        copyOut(message, error, errorSize);
        return ok ? 1 : 0;
    });
}

int32_t TRACK_CDECL isdsim_loadScenarioFile(const char* path, char* error, int32_t errorSize) {
    return guarded([&](Simulator& s) {
        std::string message;
        const bool ok = path != nullptr ? s.loadScenarioFile(path, message)
                                        : (message = "no scenario path", false);
        copyOut(message, error, errorSize);
        return ok ? 1 : 0;
    });
}

int32_t TRACK_CDECL isdsim_replayFile(const char* path, int32_t salvage, char* error,
                                      int32_t errorSize) {
    return guarded([&](Simulator& s) {
        std::string message;
        const bool ok = path != nullptr ? s.replayFile(path, salvage != 0, message)
                                        : (message = "no recording path", false);
        // Copied whatever the result, so the buffer also receives a message that replayFile leaves
        // on success.
        copyOut(message, error, errorSize);
        return ok ? 1 : 0;
    });
}

void TRACK_CDECL isdsim_reset(void) {
    // The 1 only satisfies guarded's return type; the function drops it.
    guarded([](Simulator& s) {
        s.reset();
        return 1;
    });
}

int32_t TRACK_CDECL isdsim_openCount(void) {
    return guarded([](Simulator& s) { return s.openCount(); });
}

int32_t TRACK_CDECL isdsim_journalLineCount(void) {
    return guarded([](Simulator& s) { return s.journalLineCount(); });
}

// Returns the full length of the line, not the length copied: a 50-byte line with size 20 puts 19
// bytes and the NUL in buffer and returns 50, which tells the caller to ask again with a larger
// buffer. It has its own try because 0 is the length of an empty line, so failure has to be -1.
int32_t TRACK_CDECL isdsim_journalLine(int32_t index, char* buffer, int32_t size) {
    try {
        std::string line;
        if (!Simulator::instance().journalLine(index, line)) {
            copyOut("", buffer, size);
            return -1;
        }
        copyOut(line, buffer, size);
        return static_cast<int32_t>(line.size());
    } catch (...) {
        return -1;
    }
}

void TRACK_CDECL isdsim_clearJournal(void) {
    guarded([](Simulator& s) {
        s.clearJournal();
        return 1;
    });
}

// Either pointer may be null, which leaves that half of the pose as it was; a pointer that is
// given must lead to three floats.
int32_t TRACK_CDECL isdsim_setPose(int32_t handle, int32_t station, const float* position,
                                   const float* angles) {
    return guarded([&](Simulator& s) {
        return s.changeStation(handle, station,
                               [&](StationScenario& target) {
                                   if (position != nullptr)
                                       std::copy(position, position + 3, target.position);
                                   if (angles != nullptr)
                                       std::copy(angles, angles + 3, target.angles);
                                   // Cleared even when both pointers are null.
                                   target.motionPeriod = 0;
                               })
                   ? 1
                   : 0;
    });
}

// states must hold isd::kButtonCount values, as all of them are copied. The press periods are
// zeroed in the same change as the button states.
int32_t TRACK_CDECL isdsim_setButtons(int32_t handle, int32_t station, const int32_t* states) {
    if (states == nullptr) return 0;
    return guarded([&](Simulator& s) {
        return s.changeStation(handle, station,
                               [&](StationScenario& target) {
                                   std::copy(states, states + isd::kButtonCount, target.buttons);
                                   std::fill(std::begin(target.pressPeriod),
                                             std::end(target.pressPeriod), 0);
                               })
                   ? 1
                   : 0;
    });
}

int32_t TRACK_CDECL isdsim_setAnalog(int32_t handle, int32_t station, int32_t first,
                                     int32_t second) {
    // Both values have to fit 16 bits, and the check comes before any change: 32768 in one of them
    // refuses the call and leaves the other value unset too.
    if (first < INT16_MIN || first > INT16_MAX || second < INT16_MIN || second > INT16_MAX) {
        return 0;
    }
    return guarded([&](Simulator& s) {
        return s.changeStation(handle, station,
                               [&](StationScenario& target) {
                                   target.analog[0] = first;
                                   target.analog[1] = second;
                                   target.sweepPeriod = 0;
                               })
                   ? 1
                   : 0;
    });
}

int32_t TRACK_CDECL isdsim_holdStation(int32_t handle, int32_t station, int32_t hold) {
    return guarded([&](Simulator& s) {
        return s.changeStation(handle, station,
                               [&](StationScenario& target) { target.hold = hold != 0; })
                   ? 1
                   : 0;
    });
}

int32_t TRACK_CDECL isdsim_advance(int32_t handle, int32_t samples) {
    return guarded([&](Simulator& s) { return s.advance(handle, samples) ? 1 : 0; });
}

int32_t TRACK_CDECL isdsim_stationConfigWord(int32_t handle, int32_t station, int32_t offset,
                                             int32_t* value) {
    // Checked here because the lambda binds *value to a reference.
    if (value == nullptr) return 0;
    return guarded(
        [&](Simulator& s) { return s.stationConfigWord(handle, station, offset, *value) ? 1 : 0; });
}

}  // extern "C"
