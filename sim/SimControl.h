// Control interface of the tracker-unit simulator (libisense.so / isense.dll).
//
// Beside the twenty ISD_ entry points of driver/unitclient/IsdApi.h the simulator exports the
// isdsim_ functions below. A test loads the simulator by its path (tests/support does
// that), resolves these functions with the platform's symbol look-up, and then drives the
// simulated units while the code under test reaches the same module through the vendor
// entry points. All functions are extern "C", cdecl and safe to call from any thread.
//
// Model
// - A scenario describes one unit: tracker type and model, reported station count, active
//   stations, per-station pose stream, buttons and analog values, faults and an optional
//   journal file. Its text format is in sim/README.md.
// - Which scenario: the last one loaded through isdsim_loadScenario*; otherwise the file
//   named by the environment variable ISENSE_SIM_SCENARIO (read when a unit is opened and
//   no scenario is set yet; a file that cannot be read or parsed fails that open, with the
//   reason on standard error and in the journal); otherwise the built-in default unit
//   (type 1, model 3, four stations, stations 1 and 2 active, station 2 moving with a wand).
// - Every successful ISD_OpenTracker creates a fresh unit from the current scenario and
//   gives it the next handle (1, 2, 3 ... since the last reset; handles are not reused).
//   Loading a scenario changes units opened later, not the open ones.
// - Each ISD_GetData call on a unit advances its sample counter by one (unless the
//   scenario asks for clock-driven samples); station data is a pure function of that
//   counter, so every run gives the same bytes.
// - Every ISD_ call is written to the journal, one line per call (format in sim/README.md).
//
// Handles: functions that take a handle address that open unit; handle 0 addresses the
// current scenario (for units opened later) and every open unit at once.
// Results: 1 on success, 0 on failure (unknown handle, station outside 1 to 8, bad
// argument), unless stated otherwise.
#pragma once

#include <cstdint>

#include "platform/Export.h"

extern "C" {

// --- Scenario and state ------------------------------------------------------------------

// Parses a scenario from text and makes it the current one. On a parse error returns 0,
// keeps the previous scenario and writes a message naming the line ("line 3: unknown
// keyword \"tpye\"") into error (at most errorSize bytes, NUL-terminated; error may be
// null when errorSize is 0).
TRACK_EXPORT int32_t TRACK_CDECL isdsim_loadScenarioText(const char* text, char* error,
                                                         int32_t errorSize);

// As isdsim_loadScenarioText, reading the text from a file. Messages begin with the path.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_loadScenarioFile(const char* path, char* error,
                                                         int32_t errorSize);

// Makes the recording at path the current scenario, replayed one data block a call, as a
// scenario line "replay PATH" (or "replay PATH salvage" when salvage is non-zero) would, for
// paths with blanks too. Anything that is not a recording (an empty file, a folder, a
// scenario) is refused as such; messages begin with the path, and problems that a salvage
// passes over are written on standard error.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_replayFile(const char* path, int32_t salvage, char* error,
                                                   int32_t errorSize);

// Back to the state of a freshly loaded simulator: every unit is dropped without a journal
// entry, handles restart at 1, the journal is cleared, the scenario is forgotten (the next
// open consults ISENSE_SIM_SCENARIO again, then the default).
TRACK_EXPORT void TRACK_CDECL isdsim_reset(void);

// Number of open units.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_openCount(void);

// --- Journal -------------------------------------------------------------------------------

// Number of lines in the in-memory journal.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_journalLineCount(void);

// Copies journal line index (0 = oldest kept) without line end into buffer (at most size
// bytes, always NUL-terminated when size > 0). Returns the full length of the line, or -1
// when there is no such line. A result >= size means the copy was cut short.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_journalLine(int32_t index, char* buffer, int32_t size);

// Empties the in-memory journal (a journal file keeps what was written).
TRACK_EXPORT void TRACK_CDECL isdsim_clearJournal(void);

// --- Station data ----------------------------------------------------------------------------

// Makes station 1 to 8 still at position (metres, x y z) and angles (degrees, azimuth
// elevation roll): any motion of the station stops. Either pointer may be null to keep
// that part of the still pose.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_setPose(int32_t handle, int32_t station,
                                                const float* position, const float* angles);

// Sets the eight button states of the station (non-zero = pressed) and stops its button
// press patterns.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_setButtons(int32_t handle, int32_t station,
                                                   const int32_t* states);

// Sets the two analog values of the station and stops its analog sweep. The values are
// delivered as signed 16-bit words unchanged, so values outside 0 to 255 can be tested.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_setAnalog(int32_t handle, int32_t station, int32_t first,
                                                  int32_t second);

// hold non-zero: the station delivers no new sample; its record keeps its last bytes with
// the new-data flag 0. hold 0: it delivers again from the next ISD_GetData.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_holdStation(int32_t handle, int32_t station, int32_t hold);

// Adds samples (>= 0) to the unit's sample counter without an ISD_GetData call, as if the
// unit had produced them meanwhile. Handle 0 advances every open unit.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_advance(int32_t handle, int32_t samples);

// Reads the 32-bit word at byte offset (0 to 92, a multiple of 4) of the station's
// configuration record as the unit holds it now (after the driver's writes) into *value.
// Handle 0 is not accepted here.
TRACK_EXPORT int32_t TRACK_CDECL isdsim_stationConfigWord(int32_t handle, int32_t station,
                                                          int32_t offset, int32_t* value);

}  // extern "C"

// Pointer types, for callers that look the functions up at run time.
namespace isdsim {
using LoadScenarioTextFn = int32_t(TRACK_CDECL*)(const char*, char*, int32_t);
using ReplayFileFn = int32_t(TRACK_CDECL*)(const char*, int32_t, char*, int32_t);
using LoadScenarioFileFn = int32_t(TRACK_CDECL*)(const char*, char*, int32_t);
using ResetFn = void(TRACK_CDECL*)();
using OpenCountFn = int32_t(TRACK_CDECL*)();
using JournalLineCountFn = int32_t(TRACK_CDECL*)();
using JournalLineFn = int32_t(TRACK_CDECL*)(int32_t, char*, int32_t);
using ClearJournalFn = void(TRACK_CDECL*)();
using SetPoseFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, const float*, const float*);
using SetButtonsFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, const int32_t*);
using SetAnalogFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, int32_t, int32_t);
using HoldStationFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, int32_t);
using AdvanceFn = int32_t(TRACK_CDECL*)(int32_t, int32_t);
using StationConfigWordFn = int32_t(TRACK_CDECL*)(int32_t, int32_t, int32_t, int32_t*);

// Name of the environment variable that names a scenario file.
constexpr const char* kScenarioVariable = "ISENSE_SIM_SCENARIO";
}  // namespace isdsim
