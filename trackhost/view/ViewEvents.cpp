/*
 * Turns the board's records, figures, run state and texts into JSON objects, and frames them as
 * Server-Sent Events. The builders return a bare object and appendEvent adds the framing, so one
 * text can be built once and sent to many viewers. Event ids carry the count of messages sent, and
 * messagesOfEventId reads that count back when a viewer reconnects.
 */
#include "trackhost/view/ViewEvents.h"

#include <cstdio>

#include "trackhost/RecordWriter.h"

namespace {

// The format must take exactly one double. It fixes the decimals: "%.3f" makes 1.25 into 1.250.
// Text beyond 63 characters would be cut off.
std::string number(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string trackerEvent(uint64_t cycle, uint32_t n, const TraData& record) {
    return recordLine(RecordFormat::jsonl, cycle, n, record);
}

std::string controllerEvent(uint64_t cycle, uint32_t n, const ConData& record) {
    return recordLine(RecordFormat::jsonl, cycle, n, record);
}

std::string healthEvent(RecordHealth::Kind kind, uint32_t n, const RecordHealth::Figures& figures,
                        double lastSecond) {
    return std::string("{\"kind\":\"health\",\"of\":\"") +
           (kind == RecordHealth::tracker ? "tracker" : "controller") +
           "\",\"record\":" + std::to_string(n) +
           ",\"updates\":" + std::to_string(figures.updates) +
           ",\"perSecond\":" + number("%.1f", figures.perSecond) +
           ",\"lastSecond\":" + number("%.1f", lastSecond) +
           ",\"longestGap\":" + number("%.3f", figures.longestGap) +
           ",\"sinceLast\":" + number("%.3f", figures.sinceLast) + "}";
}

std::string runEvent(const ViewBoard::Snapshot& snapshot) {
    // The ended case keeps this first value, so the pointer is set on every path.
    const char* state = "ended";
    switch (snapshot.state) {
    case ViewBoard::RunState::starting:
        state = "starting";
        break;
    case ViewBoard::RunState::running:
        state = "running";
        break;
    case ViewBoard::RunState::stopping:
        state = "stopping";
        break;
    case ViewBoard::RunState::ended:
        break;
    }
    return std::string("{\"kind\":\"run\",\"state\":\"") + state +
           "\",\"cycles\":" + std::to_string(snapshot.cycles) +
           ",\"seconds\":" + number("%.3f", snapshot.seconds) +
           ",\"trackers\":" + std::to_string(snapshot.trackerCount) +
           ",\"controllers\":" + std::to_string(snapshot.controllerCount) + ",\"failedStep\":" +
           (snapshot.failedStep != nullptr ? jsonString(snapshot.failedStep) : "null") + "}";
}

std::string setupEvent(const std::string& run, const std::string& device,
                       const ViewSettings& settings) {
    // An unknown room is the JSON word null, without quotes, not a room of zero size.
    std::string room = "null";
    if (settings.roomGiven) {
        room = "{\"width\":" + number("%.3f", settings.roomWidth) +
               ",\"height\":" + number("%.3f", settings.roomHeight) +
               ",\"depth\":" + number("%.3f", settings.roomDepth) + "}";
    }
    return "{\"kind\":\"setup\",\"run\":" + jsonString(run) + ",\"device\":" + jsonString(device) +
           ",\"up\":" + jsonString(settings.up) +
           ",\"upGiven\":" + (settings.upGiven ? "true" : "false") + ",\"room\":" + room + "}";
}

std::string summaryEvent(const std::vector<std::string>& lines) {
    std::string out = "{\"kind\":\"summary\",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i) {
        // The comma goes before every line but the first, so no lines at all give a valid empty
        // array.
        if (i > 0) out += ',';
        out += jsonString(lines[i]);
    }
    return out + "]}";
}

std::string messageEvent(uint64_t number, const std::string& text) {
    return "{\"kind\":\"message\",\"number\":" + std::to_string(number) +
           ",\"text\":" + jsonString(text) + "}";
}

void appendEvent(std::string& stream, const std::string& object) {
    stream += "data: ";
    stream += object;
    // The blank line is what ends an event. A raw line break inside object would end its data
    // field early, so object must be a single line.
    stream += "\n\n";
}

void appendEvent(std::string& stream, const std::string& object, const std::string& id) {
    // The id belongs to the same event as the data after it. A browser keeps the last id it got,
    // so events sent without one do not disturb the resume point.
    stream += "id: ";
    stream += id;
    stream += '\n';
    appendEvent(stream, object);
}

std::string eventId(const std::string& run, uint64_t messagesSent) {
    return run + "." + std::to_string(messagesSent);
}

bool messagesOfEventId(const std::string& id, const std::string& run, uint64_t& messagesSent) {
    // The length test comes first: it guarantees a character at the dot's position and at least
    // one digit after it. For run "5f0c", "5f0c." is refused and "5f0c.17" goes on.
    if (id.size() <= run.size() + 1 || id.compare(0, run.size(), run) != 0 ||
        id[run.size()] != '.') {
        return false;
    }
    const std::string count = id.substr(run.size() + 1);
    // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits, so the sum below
    // cannot overflow.
    if (count.size() > 19) return false;
    uint64_t value = 0;
    for (const char c : count) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Written only on success; after a false return the caller's value is unchanged.
    messagesSent = value;
    return true;
}
