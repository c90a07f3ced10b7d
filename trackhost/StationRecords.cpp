/*
 * Picks the station numbering out of the device's printed text, which may arrive in pieces cut
 * anywhere. take joins the pieces into lines, and readLine lets a heading decide how the next INFO
 * line is read into the maps. Call finish after the last piece and before the lookups, or an
 * unfinished last line is missed.
 */
#include "trackhost/StationRecords.h"

#include <cstdlib>
#include <sstream>

namespace {

// "a->b" as two numbers; false for anything else.
bool readPair(const std::string& word, uint32_t& from, uint32_t& to) {
    const std::size_t arrow = word.find("->");
    if (arrow == std::string::npos || arrow == 0) return false;
    char* end = nullptr;
    const unsigned long a = std::strtoul(word.c_str(), &end, 10);
    // The first number must end exactly at the arrow: "3->1" gives 3 and 1, while "3x->1" is
    // refused. The outputs are set after both numbers have passed.
    if (end != word.c_str() + arrow) return false;
    const char* second = word.c_str() + arrow + 2;
    const unsigned long b = std::strtoul(second, &end, 10);
    if (end == second || *end != '\0') return false;
    from = static_cast<uint32_t>(a);
    to = static_cast<uint32_t>(b);
    return true;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::string(prefix).size(), prefix) == 0;
}

}  // namespace

void SummaryRecordReader::take(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] == '\n') {
            readLine(line);
            line.clear();
        } else if (text[i] != '\r') {
            // The partial line stays in the member between calls; carriage returns are left out,
            // so both kinds of line end read alike.
            line += text[i];
        }
    }
}

void SummaryRecordReader::finish() {
    if (!line.empty()) readLine(line);
    line.clear();
}

void SummaryRecordReader::readLine(const std::string& whole) {
    // The printer's header (its name, and date, time and thread when they are on) ends at
    // the level label.
    const std::size_t label = whole.find(": INFO: ");
    if (label == std::string::npos) return;
    // 8 is the length of the label searched for.
    const std::string text = whole.substr(label + 8);
    // An expectation lasts for one INFO line, whatever that line holds. Lines without the label
    // return earlier and leave it standing.
    const Expect expected = expect;
    expect = Expect::nothing;
    if (startsWith(text, "TRACKER ORDER ")) {
        expect = Expect::trackerOrder;
        return;
    }
    if (startsWith(text, "CONTROLLER ORDER ")) {
        expect = Expect::controllerOrder;
        return;
    }
    if (startsWith(text, "BUTTON ORDER ")) {
        expect = Expect::buttonOrder;
        return;
    }
    // A data line: 22 blanks and a colon, then the pairs (a button order begins with the
    // real controller's number and a colon).
    if (expected == Expect::nothing || !startsWith(text, "                      :")) return;
    std::istringstream words(text.substr(23));
    std::string word;
    uint32_t controller = 0;
    while (words >> word) {
        // In "2: 1->5 2->6" the controller is 2, and the pair from button 1 sets its first button
        // to 5.
        if (expected == Expect::buttonOrder && controller == 0 && word.back() == ':') {
            controller = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
            continue;
        }
        uint32_t from = 0;
        uint32_t to = 0;
        if (!readPair(word, from, to)) continue;
        // A later summary overwrites the station's earlier entry.
        if (expected == Expect::trackerOrder) trackers[from] = to;
        if (expected == Expect::controllerOrder) controllers[from] = to;
        if (expected == Expect::buttonOrder && from == 1) firstButtons[controller] = to;
    }
}

StationRecords SummaryRecordReader::recordsOf(uint32_t station) const {
    StationRecords records;
    // A station without an entry gives 0, the value that means none in StationRecords.
    auto find = [station](const std::map<uint32_t, uint32_t>& map) {
        const auto found = map.find(station);
        return found == map.end() ? 0u : found->second;
    };
    records.tracker = find(trackers);
    records.controller = find(controllers);
    records.firstButton = records.controller == 0 ? 0 : find(firstButtons);
    return records;
}

// The map is sorted by station, which gives the ascending order.
std::vector<uint32_t> SummaryRecordReader::trackerStations() const {
    std::vector<uint32_t> stations;
    for (const auto& entry : trackers) stations.push_back(entry.first);
    return stations;
}
