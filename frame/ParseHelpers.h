// Helpers that every option parser uses to read the host's option lines.
#pragma once

#include <cstddef>
#include <cstdint>

// Lowers every character of a writable string in place (standard tolower).
void lowerCase(char* text);

// Case-insensitive comparison of whole strings: 0 when equal, -1 when a sorts first, else 1.
// The lowered characters compare as unsigned bytes; a null string reads as empty.
// Neither argument is changed and nothing is allocated.
int compareNoCase(const char* a, const char* b);

// A switch word: yes or on (true), no or off (false), in any letter case; false for any
// other word, with value unchanged.
bool readSwitch(const char* word, bool* value);

// A numeric argument that reads as 0 while its first character is a letter is a word, not
// a number ("abc", "on"); every option refuses it.
bool isWordForZero(const char* text, double value);

// strtol in base 0 (decimal, 0x hexadecimal, leading-0 octal), clamped to 32 bits as on
// Win32; text without a number gives 0.
int32_t toInteger(const char* text);

// The numeric rule of the option parsers: strtod restricted to decimal notation
// ([blanks][sign]digits[.digits][exponent]; no hexadecimal floats, infinities or NaNs),
// '.' as the decimal point in every locale, trailing characters ignored, 0 without a
// number. When invalid is given it is always written: true when the result is exactly 0
// and the first character is a letter (an argument such as "inf" or "abc").
double toReal(const char* text, bool* invalid = nullptr);

// strtod in the C locale: '.' is the decimal point whatever the locale's is; hexadecimal
// ("0x10" is 16), infinities and NaNs are read as strtod reads them. 0 without a number.
double toRealCLocale(const char* text);

// How a real option argument may be written.
enum class RealNotation {
    Decimal,  // the decimal notation of toReal (the tracker options)
    Strtod,   // everything toRealCLocale reads, hexadecimal included
};

// Reads a real option argument as a float. False, with value unchanged, when it is refused:
// it reads 0 while its first character is a letter ("abc"), it writes out an infinity or a
// NaN with or without a sign ("inf", "-nan"), or its value is not finite once it is a float
// ("1e999", "1e39").
bool readRealArgument(const char* text, RealNotation notation, float* value);

// True when every one of the count values is finite: a vector read with sscanf, which
// takes "inf", "nan" and numbers beyond a float's range as they come.
bool allFinite(const float* values, size_t count);
