// Writes the records that changed in a cycle in one of the formats of RecordFormats.h:
// aligned columns for people, separated values (one header line, then one line per record,
// for spreadsheets and plots), or one JSON object per line (for scripts). Values are read
// from the records with the frame's decoders.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordFormats.h"

// Whether button n (1 to 32) of the record is pressed; false beyond its buttonCount.
bool isButtonPressed(const ConData& data, uint32_t n);

// One record as a single line of format, without its line end (the live view draws table
// lines, the browser's view sends jsonl lines).
std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const TraData& data);
std::string recordLine(RecordFormat format, uint64_t cycle, uint32_t record, const ConData& data);

class RecordWriter {
public:
    RecordWriter(std::ostream& out, RecordFormat format)
        : out(out), format(recordFormatRow(format)) {}

    // The column line of the columns and the separated layouts; nothing for the others.
    void writeHeader();
    void writeTracker(uint64_t cycle, uint32_t record, const TraData& data);
    void writeController(uint64_t cycle, uint32_t record, const ConData& data);

private:
    std::ostream& out;
    const RecordFormatRow& format;
};
