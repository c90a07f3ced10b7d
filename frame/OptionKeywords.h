// The one way the option parsers walk the host's option lines: each parser is a table of
// keywords (the keyword and its aliases, the argument-count rule, the report label and
// the handler), walked by applyOptionLines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "frame/ParseHelpers.h"

// Report texts the parsers share; a report is one ERROR line of the component's prefix,
// the reason, the label, the line number and an end (usually ".").
constexpr const char* kIncompleteLine = "Incomplete option line found for ";
constexpr const char* kTooManyArgs = "Too many args found for ";
constexpr const char* kInvalidArg = "Invalid arg found for ";
constexpr const char* kInvalidString = "Invalid string found for ";

// What became of one option line.
struct LineOutcome {
    enum Kind { Applied, Failed, LeftAlone } kind;
    const char* reason;  // Failed: the report's reason; null: the handler has said it all
    const char* label;   // Failed: a label other than the row's, or null
    const char* end;     // Failed: the end of the report
};

inline LineOutcome lineApplied() { return {LineOutcome::Applied, nullptr, nullptr, "."}; }
// The line belongs to this parser but is another component's to apply (not consumed).
inline LineOutcome lineLeftAlone() { return {LineOutcome::LeftAlone, nullptr, nullptr, "."}; }
inline LineOutcome lineFailed(const char* reason, const char* label = nullptr,
                              const char* end = ".") {
    return {LineOutcome::Failed, reason, label, end};
}

// How many arguments a line of a keyword takes, checked before its handler runs: too few
// give kIncompleteLine, too many kTooManyArgs, each with the given end. Keywords whose
// handler checks something else first (a station number, a connector) check their counts
// themselves and use kAnyArgCount.
struct ArgCountRule {
    uint32_t fewest;
    uint32_t most;
    const char* end;
};
constexpr ArgCountRule kAnyArgCount = {0, kMaxConfigArgs, "."};
constexpr ArgCountRule exactArgCount(uint32_t count, const char* end = ".") noexcept {
    return {count, count, end};
}

constexpr size_t kMaxKeywordNames = 4;

template <typename Target>
struct OptionKeyword {
    const char* names[kMaxKeywordNames];  // the keyword and its aliases; unused places null
    ArgCountRule argCount;
    const char* label;  // such as "SerialPort at line "
    LineOutcome (*apply)(Target& target, const ConfigOption& option);
};

// The row of keywords[] whose keyword or alias is name (any letter case), or null.
template <typename Target, size_t Rows>
const OptionKeyword<Target>* findKeyword(const OptionKeyword<Target> (&keywords)[Rows],
                                         const char* name) {
    if (name == nullptr) return nullptr;
    for (const OptionKeyword<Target>& row : keywords) {
        for (const char* alias : row.names) {
            if (alias != nullptr && compareNoCase(name, alias) == 0) return &row;
        }
    }
    return nullptr;
}

// One report line: prefix, reason, label, line number and end.
void reportOptionLine(const CMessageH& printer, const char* prefix, const char* reason,
                      const char* label, uint32_t lineNumber, const char* end);

// Walks every line of config, at most the table's 32: a line whose keyword is in keywords
// goes through the row's argument-count rule and then its handler; an applied line is
// marked consumed, a failed one reported with prefix, and the walk goes on. Lines of other
// keywords are left for other components. False when any line failed.
template <typename Target, size_t Rows>
bool applyOptionLines(CConfigH& config, const OptionKeyword<Target> (&keywords)[Rows],
                      Target& target, const CMessageH& printer, const char* prefix) {
    bool allApplied = true;
    const uint32_t lines =
        config.optionCount < kMaxConfigOptions ? config.optionCount : kMaxConfigOptions;
    for (uint32_t i = 0; i < lines; ++i) {
        ConfigOption& option = config.options[i];
        const OptionKeyword<Target>* row = findKeyword(keywords, option.name);
        if (row == nullptr) continue;
        LineOutcome outcome;
        if (option.argCount < row->argCount.fewest) {
            outcome = lineFailed(kIncompleteLine, nullptr, row->argCount.end);
        } else if (option.argCount > row->argCount.most) {
            outcome = lineFailed(kTooManyArgs, nullptr, row->argCount.end);
        } else {
            outcome = row->apply(target, option);
        }
        if (outcome.kind == LineOutcome::Applied) {
            option.consumed = 1;
        } else if (outcome.kind == LineOutcome::Failed) {
            allApplied = false;
            if (outcome.reason != nullptr) {
                reportOptionLine(printer, prefix, outcome.reason,
                                 outcome.label != nullptr ? outcome.label : row->label,
                                 option.lineNumber, outcome.end);
            }
        }
    }
    return allApplied;
}
