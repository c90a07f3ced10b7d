// The message printer: a 516-byte record that the host may hand to the plug-in and that
// every component copies byte for byte, so the host's switches govern all output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

class CMessageH {
public:
    // Every field to its default: all switches on, name "MESSAGE", the four level labels,
    // debugThreshold 1, debugLevel 0 (DEBUG off), componentLevel 0.
    CMessageH& setDefaults();
    // Copies at most 99 characters of text into name, always NUL-terminated.
    void setName(const char* text);
    void setComponentLevel(int32_t level);
    // DEBUG gate: debugLevel not 0 and (equal to componentLevel or at least debugThreshold).
    bool isDebugOn() const;

    // One message each, on standard output: [date time ]name[[tid]]: LABEL: text.
    // With lineEnd false the line stays open for the caller's continuation (which ends it).
    void info(const char* text, bool lineEnd = true) const;
    void error(const char* text, bool lineEnd = true) const;
    void warning(const char* text, bool lineEnd = true) const;
    void debug(const char* text, bool lineEnd = true) const;

    // One message that carries values: the printer's header and text as above, then each
    // value written to standard output as operator<< writes it, then the line end and a
    // flush. The DEBUG form writes nothing at all while isDebugOn() is false.
    template <typename... Values>
    void infoLine(const char* text, const Values&... values) const;
    template <typename... Values>
    void errorLine(const char* text, const Values&... values) const;
    template <typename... Values>
    void debugLine(const char* text, const Values&... values) const;

    // The host's layout; every field is public data shared byte for byte.
    uint8_t showDate;      // prefix the local date
    uint8_t showTime;      // prefix the local time
    uint8_t showThreadId;  // "[tid]" right after the name
    uint8_t enabled;       // 0: the level printers write nothing
    char name[100];        // component name, NUL-terminated
    char infoLabel[100];
    char errorLabel[100];
    char warningLabel[100];
    char debugLabel[100];
    int32_t debugThreshold;  // a debugLevel at or above it turns DEBUG on everywhere
    int32_t debugLevel;      // requested debug level; 0 is off
    int32_t componentLevel;  // this printer's component class (1 device, 3 components)

private:
    void print(const char (&label)[100], const char* text, bool lineEnd) const;
};

static_assert(sizeof(CMessageH) == 516, "CMessageH is the host's 516-byte record");
static_assert(offsetof(CMessageH, name) == 4, "CMessageH layout");
static_assert(offsetof(CMessageH, infoLabel) == 104, "CMessageH layout");
static_assert(offsetof(CMessageH, errorLabel) == 204, "CMessageH layout");
static_assert(offsetof(CMessageH, warningLabel) == 304, "CMessageH layout");
static_assert(offsetof(CMessageH, debugLabel) == 404, "CMessageH layout");
static_assert(offsetof(CMessageH, debugThreshold) == 504, "CMessageH layout");
static_assert(offsetof(CMessageH, debugLevel) == 508, "CMessageH layout");
static_assert(offsetof(CMessageH, componentLevel) == 512, "CMessageH layout");

// Ends a continued message line: a line end and a flush of standard output.
void endMessageLine();

// Standard output, where every message is written.
std::ostream& messageStream();

// Writes the values of a message line after its text and ends the line.
template <typename... Values>
void continueMessageLine(const Values&... values) {
    std::ostream& out = messageStream();
    static_cast<void>(out);  // no values: only the line end
    ((out << values), ...);
    endMessageLine();
}

template <typename... Values>
void CMessageH::infoLine(const char* text, const Values&... values) const {
    info(text, false);
    continueMessageLine(values...);
}

template <typename... Values>
void CMessageH::errorLine(const char* text, const Values&... values) const {
    error(text, false);
    continueMessageLine(values...);
}

template <typename... Values>
void CMessageH::debugLine(const char* text, const Values&... values) const {
    if (!isDebugOn()) return;
    debug(text, false);
    continueMessageLine(values...);
}
