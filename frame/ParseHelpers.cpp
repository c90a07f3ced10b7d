// The reading rules shared by every option parser.
#include "frame/ParseHelpers.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// tolower is defined for unsigned char values only; plain char may be signed.
unsigned char lowered(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithLetter(const char* text) {
    return std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

// "inf", "infinity", "nan" or "nan(...)" in any letter case, after blanks and a sign.
bool writesOutNonFinite(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    char word[4] = {};
    for (int i = 0; i < 3 && p[i] != '\0'; ++i) word[i] = static_cast<char>(lowered(p[i]));
    return std::strcmp(word, "inf") == 0 || std::strcmp(word, "nan") == 0;
}

}  // namespace

void lowerCase(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) *text = static_cast<char>(lowered(*text));
}

int compareNoCase(const char* a, const char* b) {
    // Compares the lowered characters on the fly: the same result as lowering copies.
    // A null string reads as empty.
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        const unsigned char left = lowered(*a);
        const unsigned char right = lowered(*b);
        if (left != right) return left < right ? -1 : 1;
        if (left == '\0') return 0;
    }
}

bool readSwitch(const char* word, bool* value) {
    if (compareNoCase(word, "yes") == 0 || compareNoCase(word, "on") == 0) {
        *value = true;
        return true;
    }
    if (compareNoCase(word, "no") == 0 || compareNoCase(word, "off") == 0) {
        *value = false;
        return true;
    }
    return false;
}

bool isWordForZero(const char* text, double value) {
    return value == 0.0 && text != nullptr && startsWithLetter(text);
}

int32_t toInteger(const char* text) {
    if (text == nullptr) return 0;
    // long is 64 bits on some systems; the host's strtol saturates at 32 bits.
    const long value = std::strtol(text, nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

double toReal(const char* text, bool* invalid) {
    if (invalid != nullptr) *invalid = false;
    if (text == nullptr) return 0.0;

    // Scan the decimal prefix ourselves, so that strtod never sees hexadecimal floats,
    // infinities or NaNs: [blanks][sign]digits[.digits][(e|E)[sign]digits].
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (isDigit(*p)) {
        ++p;
        digits = true;
    }
    const char* point = nullptr;
    if (*p == '.') {
        point = p++;
        while (isDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    double value = 0.0;
    if (digits) {
        if (*p == 'e' || *p == 'E') {
            const char* exponent = p + 1;
            if (*exponent == '+' || *exponent == '-') ++exponent;
            if (isDigit(*exponent)) {
                while (isDigit(*exponent)) ++exponent;
                p = exponent;
            }
        }
        // The point in the text is always '.', whatever the locale's decimal point is.
        std::string number(start, p);
        const char* decimalPoint = std::localeconv()->decimal_point;
        if (point != nullptr && decimalPoint != nullptr && decimalPoint[0] != '\0' &&
            decimalPoint[0] != '.') {
            number.replace(static_cast<size_t>(point - start), 1, decimalPoint);
        }
        value = std::strtod(number.c_str(), nullptr);
    }
    if (invalid != nullptr) {
        *invalid = isWordForZero(text, value);
    }
    return value;
}

double toRealCLocale(const char* text) {
    if (text == nullptr) return 0.0;
    const char* decimalPoint = std::localeconv()->decimal_point;
    if (decimalPoint == nullptr || decimalPoint[0] == '\0' || std::strcmp(decimalPoint, ".") == 0) {
        return std::strtod(text, nullptr);
    }
    // The locale has a point of its own: the text ends where that point begins (in the C
    // locale it ends the number), and its first '.' becomes the locale's point.
    std::string number(text);
    const size_t localePoint = number.find(decimalPoint);
    if (localePoint != std::string::npos) number.resize(localePoint);
    const size_t point = number.find('.');
    if (point != std::string::npos) number.replace(point, 1, decimalPoint);
    return std::strtod(number.c_str(), nullptr);
}

bool readRealArgument(const char* text, RealNotation notation, float* value) {
    if (text == nullptr) text = "";
    const double read = notation == RealNotation::Decimal ? toReal(text) : toRealCLocale(text);
    if (isWordForZero(text, read)) return false;
    if (writesOutNonFinite(text)) return false;
    // Beyond a float's range (an infinity or NaN included) there is no float to keep.
    if (!(std::fabs(read) <= static_cast<double>(FLT_MAX))) return false;
    *value = static_cast<float>(read);
    return true;
}

bool allFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}
