// The message printer. One message is written piecewise to std::cout without allocating,
// so that the data cycle may report without touching the heap.
#include "frame/CMessageH.h"

#include <cstring>
#include <ctime>
#include <iostream>

#include "platform/Platform.h"

namespace {

constexpr size_t kTextField = 100;  // width of the name and label fields

// Copies at most kTextField - 1 characters and always terminates; the rest of the field
// is cleared so that the record's bytes do not depend on what was there before.
void copyField(char (&field)[kTextField], const char* text) {
    std::memset(field, 0, kTextField);
    if (text == nullptr) return;
    for (size_t i = 0; i + 1 < kTextField && text[i] != '\0'; ++i) field[i] = text[i];
}

// A host's record may hold a field without a terminating NUL; never read past the field.
void writeField(const char (&field)[kTextField]) {
    const void* end = std::memchr(field, '\0', kTextField);
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - field) : kTextField;
    std::cout.write(field, static_cast<std::streamsize>(length));
}

}  // namespace

CMessageH& CMessageH::setDefaults() {
    showDate = 1;
    showTime = 1;
    showThreadId = 1;
    enabled = 1;
    copyField(name, "MESSAGE");
    copyField(infoLabel, "INFO");
    copyField(errorLabel, "ERROR");
    copyField(warningLabel, "WARNING");
    copyField(debugLabel, "DEBUG");
    debugThreshold = 1;
    debugLevel = 0;
    componentLevel = 0;
    return *this;
}

void CMessageH::setName(const char* text) { copyField(name, text); }

void CMessageH::setComponentLevel(int32_t level) { componentLevel = level; }

bool CMessageH::isDebugOn() const {
    return debugLevel != 0 && (debugLevel == componentLevel || debugLevel >= debugThreshold);
}

void CMessageH::info(const char* text, bool lineEnd) const { print(infoLabel, text, lineEnd); }

void CMessageH::error(const char* text, bool lineEnd) const { print(errorLabel, text, lineEnd); }

void CMessageH::warning(const char* text, bool lineEnd) const {
    print(warningLabel, text, lineEnd);
}

void CMessageH::debug(const char* text, bool lineEnd) const {
    if (!isDebugOn()) return;
    print(debugLabel, text, lineEnd);
}

void CMessageH::print(const char (&label)[kTextField], const char* text, bool lineEnd) const {
    if (enabled == 0) return;

    char format[16] = "";
    if (showDate != 0) std::strcat(format, "%b %d ");
    if (showTime != 0) std::strcat(format, "%X ");
    if (format[0] != '\0') {
        // The time is read only when it is shown.
        char stamp[100] = "";
        std::tm local{};
        if (platform::toLocalTime(std::time(nullptr), local) &&
            std::strftime(stamp, sizeof stamp, format, &local) == 0) {
            stamp[0] = '\0';  // did not fit: the buffer's content is unspecified
        }
        std::cout << stamp;
    }

    writeField(name);
    if (showThreadId != 0) {
        std::cout << '[' << platform::currentThreadId() << "]: ";
    } else {
        std::cout << ": ";
    }
    writeField(label);
    std::cout << ": ";
    if (text != nullptr) std::cout << text;
    if (lineEnd) endMessageLine();
}

std::ostream& messageStream() { return std::cout; }

void endMessageLine() { std::cout << '\n' << std::flush; }
