// Writes the records that changed in a cycle, in one of three formats:
//   table  columns for people: cycle, record, position in feet, angles in degrees, or a
//          controller's valuators and pressed buttons;
//   csv    one header line, then one line per record (for spreadsheets and plots);
//   jsonl  one JSON object per line (for scripts).
// Values are read from the records with the frame's decoders.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "frame/ConData.h"
#include "frame/TraData.h"

enum class RecordFormat { table, csv, jsonl, none, live };

// The format named by text ("live", "table", "csv", "jsonl", "none"); false for any other
// text. live is drawn by LiveView; a RecordWriter writes nothing for it.
bool parseRecordFormat(const std::string& text, RecordFormat& format);

// Whether button n (1 to 32) of the record is pressed; false beyond its buttonCount.
bool isButtonPressed(const ConData& data, uint32_t n);

// One record as a single line of format, without its line end (the live view draws table
// lines, the browser's view sends jsonl lines).
std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const TraData& data);
std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const ConData& data);

class RecordWriter {
public:
    RecordWriter(std::ostream& out, RecordFormat format) : out(out), format(format) {}

    // The column line of table and csv; nothing for jsonl and none.
    void writeHeader();
    void writeTracker(uint64_t cycle, uint32_t record, const TraData& data);
    void writeController(uint64_t cycle, uint32_t record, const ConData& data);

private:
    std::ostream& out;
    RecordFormat format;
};
