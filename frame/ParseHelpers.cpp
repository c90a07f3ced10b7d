// The reading rules shared by every option parser.
#include "frame/ParseHelpers.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// tolower is defined for unsigned char values only; plain char may be signed.
unsigned char lowered(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
        *invalid = value == 0.0 && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
    }
    return value;
}
