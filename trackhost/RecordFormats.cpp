#include "trackhost/RecordFormats.h"

const std::vector<RecordFormatRow>& recordFormats() {
    static const std::vector<RecordFormatRow> rows = {
        {RecordFormat::live, "live", RecordLayout::nothing, '\0', false,
         "one line per record updated in place, with its health (the default on a terminal)"},
        {RecordFormat::table, "table", RecordLayout::columns, '\0', false,
         "one line per changed record in columns (the default otherwise)"},
        {RecordFormat::csv, "csv", RecordLayout::separated, ',', true, "comma-separated values"},
        {RecordFormat::tsv, "tsv", RecordLayout::separated, '\t', true,
         "tab-separated values, the columns of csv"},
        {RecordFormat::jsonl, "jsonl", RecordLayout::json, '\0', true,
         "one JSON object per record"},
        {RecordFormat::none, "none", RecordLayout::nothing, '\0', false,
         "no records, only the summary and the health lines"},
    };
    return rows;
}

const RecordFormatRow& recordFormatRow(RecordFormat format) {
    for (const RecordFormatRow& row : recordFormats()) {
        if (row.format == format) return row;
    }
    return recordFormats().back();  // not reached: every format has its row
}

bool parseRecordFormat(const std::string& text, RecordFormat& format) {
    for (const RecordFormatRow& row : recordFormats()) {
        if (text == row.name) {
            format = row.format;
            return true;
        }
    }
    return false;
}

std::string recordFormatNames(const char* separator, const char* lastSeparator) {
    const std::vector<RecordFormatRow>& rows = recordFormats();
    std::string names;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) names += i + 1 == rows.size() ? lastSeparator : separator;
        names += rows[i].name;
    }
    return names;
}
