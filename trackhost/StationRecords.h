// Which records the device delivers a station's data in, as its summary says: the tracker
// record ("TRACKER ORDER" lines, real tracker -> output record), the controller record
// ("CONTROLLER ORDER") and the output button its button 1 becomes ("BUTTON ORDER"). The
// summary is the device's own account of the numbering it chose at init, so the survey
// reads it rather than guessing the device's rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct StationRecords {
    uint32_t tracker = 0;      // tracker record; 0: the station is not delivered as one
    uint32_t controller = 0;   // controller record; 0: the station is no wand
    uint32_t firstButton = 0;  // the controller record's button that is the wand's button 1
};

class SummaryRecordReader {
public:
    // Takes a piece of what the device printed; whole lines are read.
    void take(const char* text, std::size_t count);
    // Ends a last line without its line end.
    void finish();

    StationRecords recordsOf(uint32_t station) const;
    // The stations delivered as tracker records, in order.
    std::vector<uint32_t> trackerStations() const;

private:
    void readLine(const std::string& line);

    enum class Expect { nothing, trackerOrder, controllerOrder, buttonOrder };
    Expect expect = Expect::nothing;
    std::string line;
    std::map<uint32_t, uint32_t> trackers;      // station -> record
    std::map<uint32_t, uint32_t> controllers;   // station -> record
    std::map<uint32_t, uint32_t> firstButtons;  // station -> output button of button 1
};
