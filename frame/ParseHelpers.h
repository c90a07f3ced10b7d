// Helpers that every option parser uses to read the host's option lines.
#pragma once

#include <cstdint>

// Lowers every character of a writable string in place (standard tolower).
void lowerCase(char* text);

// Case-insensitive comparison of whole strings: 0 when equal, -1 when a sorts first, else 1.
// The lowered characters compare as unsigned bytes; a null string reads as empty.
// Neither argument is changed and nothing is allocated.
int compareNoCase(const char* a, const char* b);

// strtol in base 0 (decimal, 0x hexadecimal, leading-0 octal), clamped to 32 bits as on
// Win32; text without a number gives 0.
int32_t toInteger(const char* text);

// The numeric rule of the option parsers: strtod restricted to decimal notation
// ([blanks][sign]digits[.digits][exponent]; no hexadecimal floats, infinities or NaNs),
// '.' as the decimal point in every locale, trailing characters ignored, 0 without a
// number. When invalid is given it is always written: true when the result is exactly 0
// and the first character is a letter (an argument such as "inf" or "abc").
double toReal(const char* text, bool* invalid = nullptr);
