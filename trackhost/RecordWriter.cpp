/*
 * Turns a decoded tracker or controller record into one line of text in the layout of the writer's
 * format row. Counts, valuators and button bits are first brought into host form and plain lists,
 * then the text helpers give them their digits, and writeTracker or writeController lays them out.
 * recordLine runs the same writer over a string, so a single line and a line in a stream have the
 * same text. The writer keeps no count of what it wrote, so a caller that wants the column line
 * calls writeHeader before the records.
 */
#include "trackhost/RecordWriter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frame/FixedPoint.h"

namespace {

// The cast to unsigned comes before the comparison, so a word with its top bit set is a large
// number and is cut to 32, as a count of 40 is.
uint32_t counted(uint32_t word) {
    // A count from the record, bounded by what the record can hold.
    return std::min<uint32_t>(static_cast<uint32_t>(fromNetworkWord(word)), 32u);
}

std::vector<float> valuators(const ConData& data) {
    std::vector<float> values;
    const uint32_t count = counted(data.valuatorCount);
    // The values keep the order of the record, so the first entry of the result is the valuator at
    // index 0.
    for (uint32_t k = 0; k < count; ++k) values.push_back(decodeValuator(data.valuators[k]));
    return values;
}

// Numbers of the pressed buttons among the record's buttonCount, in order.
std::vector<uint32_t> pressedButtons(const ConData& data) {
    std::vector<uint32_t> pressed;
    // Button numbers begin at 1. The loop runs to kMaxButtons and leaves the record's own count to
    // isButtonPressed.
    for (uint32_t n = 1; n <= kMaxButtons; ++n) {
        if (isButtonPressed(data, n)) pressed.push_back(n);
    }
    return pressed;
}

std::string timeStamp(uint32_t seconds, uint32_t microseconds) {
    char buffer[32];
    // The fraction is padded to six digits: 5 s and 42 microseconds give "5.000042", where an
    // unpadded number would read as 5.42. Two 32-bit numbers and the point take 21 characters at
    // most, so the buffer holds them.
    std::snprintf(buffer, sizeof buffer, "%u.%06u", static_cast<unsigned>(fromNetworkWord(seconds)),
                  static_cast<unsigned>(fromNetworkWord(microseconds)));
    return buffer;
}

// The separator goes between values, not after the last. An empty list gives empty text, which
// becomes an empty field in the separated layout and [] in JSON.
template <typename T, typename Format>
std::string joined(const std::vector<T>& values, const char* separator, Format format) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += separator;
        text += format(values[i]);
    }
    return text;
}

// A value with the decimals of its fixed point: every digit the record carries.
std::string fixedText(float value, int decimals, int width = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, static_cast<double>(value));
    return buffer;
}
std::string poseText(float value) { return fixedText(value, kPoseDecimals); }
std::string valuatorText(float value) { return fixedText(value, kValuatorDecimals); }
std::string buttonText(uint32_t n) { return std::to_string(n); }

// What write puts on a RecordWriter of format, without the line end.
template <typename Write>
std::string lineOf(RecordFormat format, Write write) {
    std::ostringstream text;
    RecordWriter writer(text, format);
    write(writer);
    std::string line = text.str();
    // The layout that writes nothing leaves the line empty, and back() may not be called on an
    // empty string.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The two formats share their column widths and must be changed together, as must the "%6s  %-14s"
// that writeController repeats. The widths are minimums: a cycle above 999999 takes seven
// characters and pushes the rest of its line to the right.
constexpr const char* kTableColumns = "%6s  %-14s%10s%10s%10s%12s%11s%11s";
constexpr const char* kTableTracker = "%6s  %-14s%10.4f%10.4f%10.4f%12.3f%11.3f%11.3f";

// The columns of the separated layouts; a tracker leaves the last two empty, a controller
// the six of the pose.
const char* const kSeparatedColumns[] = {"cycle", "kind", "record", "time", "x",         "y",
                                         "z",     "azim", "elev",   "roll", "valuators", "buttons"};

// Fields are written without quotes or escapes, so a field must not contain the separator or a
// line end.
void writeSeparated(std::ostream& out, char separator, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out << separator;
        out << fields[i];
    }
    out << '\n';
}

}  // namespace

bool isButtonPressed(const ConData& data, uint32_t n) {
    // The smaller limit wins: the record's count, already cut to 32, or the number of bits in
    // buttonBytes bytes.
    const uint32_t count = std::min(counted(data.buttonCount), data.buttonBytes * 8);
    // The range is tested first, because n - 1 would wrap for button 0 and index far outside the
    // array. Button 10 is found in byte 9 / 8 = 1 at bit 9 % 8 = 1, counted from the lowest bit.
    return n >= 1 && n <= count && ((data.buttons[(n - 1) / 8] >> ((n - 1) % 8)) & 1u) != 0;
}

std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const TraData& data) {
    return lineOf(format, [&](RecordWriter& writer) { writer.writeTracker(cycle, record, data); });
}

std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const ConData& data) {
    return lineOf(format,
                  [&](RecordWriter& writer) { writer.writeController(cycle, record, data); });
}

void RecordWriter::writeHeader() {
    if (format.layout == RecordLayout::columns) {
        char line[160];
        std::snprintf(line, sizeof line, kTableColumns, "cycle", "record", "x (ft)", "y (ft)",
                      "z (ft)", "azim (deg)", "elev (deg)", "roll (deg)");
        out << line << '\n';
    } else if (format.layout == RecordLayout::separated) {
        writeSeparated(
            out, format.separator,
            std::vector<std::string>(std::begin(kSeparatedColumns), std::end(kSeparatedColumns)));
    }
}

void RecordWriter::writeTracker(uint64_t cycle, uint32_t record, const TraData& data) {
    switch (format.layout) {
    case RecordLayout::columns: {
        char line[160];
        const std::string label = "tracker " + std::to_string(record);
        // The cycle is passed as text, so the 64-bit number needs no length modifier that differs
        // between platforms.
        std::snprintf(line, sizeof line, kTableTracker, std::to_string(cycle).c_str(),
                      label.c_str(), data.getX(), data.getY(), data.getZ(), data.getAzim(),
                      data.getElev(), data.getRoll());
        out << line << '\n';
        break;
    }
    case RecordLayout::separated:
        // Twelve fields in the order of kSeparatedColumns. A column added there needs its field
        // here and in writeController, or the values slip under the wrong heading.
        writeSeparated(out, format.separator,
                       {std::to_string(cycle), "tracker", std::to_string(record),
                        timeStamp(data.seconds, data.microseconds), poseText(data.getX()),
                        poseText(data.getY()), poseText(data.getZ()), poseText(data.getAzim()),
                        poseText(data.getElev()), poseText(data.getRoll()), "", ""});
        break;
    case RecordLayout::json:
        // The time is a bare JSON number, not a string, with its six decimals kept.
        out << "{\"cycle\":" << cycle << ",\"kind\":\"tracker\",\"record\":" << record
            << ",\"time\":" << timeStamp(data.seconds, data.microseconds)
            << ",\"x\":" << poseText(data.getX()) << ",\"y\":" << poseText(data.getY())
            << ",\"z\":" << poseText(data.getZ()) << ",\"azim\":" << poseText(data.getAzim())
            << ",\"elev\":" << poseText(data.getElev()) << ",\"roll\":" << poseText(data.getRoll())
            << "}\n";
        break;
    case RecordLayout::nothing:
        break;
    }
}

void RecordWriter::writeController(uint64_t cycle, uint32_t record, const ConData& data) {
    const std::vector<float> values = valuators(data);
    const std::vector<uint32_t> pressed = pressedButtons(data);
    switch (format.layout) {
    case RecordLayout::columns: {
        char start[64];
        const std::string label = "controller " + std::to_string(record);
        std::snprintf(start, sizeof start, "%6s  %-14s", std::to_string(cycle).c_str(),
                      label.c_str());
        // Valuators are padded to eight characters and joined without a separator, so the padding
        // is what keeps them apart.
        out << start << "valuators"
            << (values.empty() ? std::string(" none")
                               : joined(values, "",
                                        [](float v) { return fixedText(v, kValuatorDecimals, 8); }))
            << "   buttons "
            << (pressed.empty() ? std::string("none") : joined(pressed, " ", buttonText)) << '\n';
        break;
    }
    case RecordLayout::separated:
        // The lists share one field each, joined by blanks: buttons 1 and 4 give "1 4" here and
        // [1,4] in JSON.
        writeSeparated(out, format.separator,
                       {std::to_string(cycle), "controller", std::to_string(record),
                        timeStamp(data.seconds, data.microseconds), "", "", "", "", "", "",
                        joined(values, " ", valuatorText), joined(pressed, " ", buttonText)});
        break;
    case RecordLayout::json:
        out << "{\"cycle\":" << cycle << ",\"kind\":\"controller\",\"record\":" << record
            << ",\"time\":" << timeStamp(data.seconds, data.microseconds) << ",\"valuators\":["
            << joined(values, ",", valuatorText) << "],\"buttons\":["
            << joined(pressed, ",", buttonText) << "]}\n";
        break;
    case RecordLayout::nothing:
        break;
    }
}
