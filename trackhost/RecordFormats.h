// The record formats of trackhost, one row each: its name on the command line, how its
// lines are laid out, where messages go, and its line in the help. The option's check, the
// help, the refusal message and the writers are all derived from this table, so a new
// format is one enumerator and one row.
#pragma once

#include <string>
#include <vector>

enum class RecordFormat { live, table, csv, tsv, jsonl, none };

// How a format lays out a record's line.
enum class RecordLayout {
    columns,    // aligned columns for people: position in feet, angles in degrees
    separated,  // one header line, then the CSV columns joined by the row's separator
    json,       // one JSON object per line
    nothing,    // no lines from the writer (none; live is drawn by LiveView)
};

struct RecordFormatRow {
    RecordFormat format;
    const char* name;  // the word after --format
    RecordLayout layout;
    char separator;  // between the columns of a separated layout
    // On standard output the records stand alone there: every message goes to standard
    // error, so that redirecting standard output gives a clean file.
    bool messagesToStandardError;
    const char* help;  // what the format shows, for the help's list of formats
};

// Every format, in the order the help and the messages name them.
const std::vector<RecordFormatRow>& recordFormats();

const RecordFormatRow& recordFormatRow(RecordFormat format);

// The format named by text; false, changing nothing, for any other text.
bool parseRecordFormat(const std::string& text, RecordFormat& format);

// The formats' names joined by separator, the last two by lastSeparator
// ("live, table, csv, tsv, jsonl or none").
std::string recordFormatNames(const char* separator, const char* lastSeparator);
