// The reading rules of the option parsers: case, integers and reals.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "frame/ParseHelpers.h"
#include "platform/Platform.h"

TEST(ParseHelpers, LowerCaseLowersInPlaceUpToTheTerminator) {
    char text[] = "ValuatorORDER 12-X\0TAIL";
    lowerCase(text);
    EXPECT_STREQ(text, "valuatororder 12-x");
    EXPECT_STREQ(text + 19, "TAIL");  // nothing after the terminator is touched
    lowerCase(nullptr);               // no string, nothing to do
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(ParseHelpers, CompareNoCaseOrdersLoweredBytesAsUnsigned) {
    const CompareCase cases[] = {
        {"valuatororder", "ValuatorOrder", 0},
        {"VALUATORORDER", "valuatorORDER", 0},
        {"", "", 0},
        {"on", "off", 1},
        {"off", "on", -1},
        {"ab", "abc", -1},  // a prefix sorts first
        {"abc", "AB", 1},
        {"a", "B", -1},    // unlowered, 'a' (0x61) would sort after 'B' (0x42)
        {"[", "A", -1},    // '[' (0x5B) sorts before 'A' only once it is lowered to 'a'
        {"\xE9", "a", 1},  // bytes above 0x7F are unsigned, so they sort last
        {"a", "\xE9", -1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const std::string a = c.a;
        const std::string b = c.b;
        EXPECT_EQ(compareNoCase(c.a, c.b), c.expected);
        EXPECT_EQ(a, c.a);  // the arguments are not changed
        EXPECT_EQ(b, c.b);
    }
}

struct IntegerCase {
    const char* text;
    int32_t expected;
};

TEST(ParseHelpers, ReadSwitchTakesYesOnNoOffInAnyCase) {
    const struct {
        const char* word;
        bool read;
        bool value;
    } cases[] = {{"yes", true, true},  {"ON", true, true},    {"No", true, false},
                 {"off", true, false}, {"1", false, true},    {"onn", false, true},
                 {"", false, true},    {nullptr, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word != nullptr ? c.word : "(null)");
        bool value = true;
        EXPECT_EQ(readSwitch(c.word, &value), c.read);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ParseHelpers, AWordThatReadsZeroIsNotANumber) {
    EXPECT_TRUE(isWordForZero("abc", 0.0));
    EXPECT_TRUE(isWordForZero("on", 0.0));
    EXPECT_FALSE(isWordForZero("0", 0.0));
    EXPECT_FALSE(isWordForZero("-abc", 0.0));
    EXPECT_FALSE(isWordForZero("a", 1.0)) << "a value that is not 0 was read from it";
    EXPECT_FALSE(isWordForZero(nullptr, 0.0));
}

TEST(ParseHelpers, ToIntegerReadsBaseZeroAndClampsTo32Bits) {
    const IntegerCase cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"\t+5", 5},
        {"0x1F", 31},
        {"0X1f", 31},
        {"017", 15},    // leading zero: octal
        {"08", 0},      // 8 is no octal digit: the number is the 0 before it
        {"12abc", 12},  // stops at the first character that does not fit
        {"0x1Fg", 31},
        {"1.9", 1},
        {"abc", 0},
        {"", 0},
        {"x12", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},  // out of range saturates as the host's strtol does
        {"-2147483649", INT32_MIN},
        {"0xFFFFFFFF", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toInteger(c.text), c.expected);
    }
    EXPECT_EQ(toInteger(nullptr), 0);
}

struct RealCase {
    const char* text;
    double expected;
    bool invalid;
};

TEST(ParseHelpers, ToRealReadsDecimalNotationOnly) {
    const RealCase cases[] = {
        {"1.5", 1.5, false},
        {"  -2.5e3", -2500.0, false},
        {"+.5", 0.5, false},
        {"5.", 5.0, false},
        {"1E-2", 0.01, false},
        {"7e", 7.0, false},  // an exponent without digits is not part of the number
        {"7e+", 7.0, false},
        {"1,5", 1.0, false},  // ',' is never a decimal point
        {"12feet", 12.0, false},
        {"0", 0.0, false},  // a real zero is valid
        {"-0.0", 0.0, false},
        {"0x1p3", 0.0, false},  // no hexadecimal floats: the number is the leading 0
        {"-inf", 0.0, false},   // no infinities; the first character is no letter
        {"inf", 0.0, true},     // zero from text that begins with a letter
        {"nan", 0.0, true},
        {"INFINITY", 0.0, true},
        {"e5", 0.0, true},
        {"abc", 0.0, true},
        {"", 0.0, false},
        {".", 0.0, false},
        {"-", 0.0, false},
        {" x", 0.0, false},  // the letter test looks at the first character only
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.text);
        bool invalid = !c.invalid;  // must be written on every call
        EXPECT_EQ(toReal(c.text, &invalid), c.expected);
        EXPECT_EQ(invalid, c.invalid);
        EXPECT_EQ(toReal(c.text), c.expected);
    }
    bool invalid = true;
    EXPECT_EQ(toReal(nullptr, &invalid), 0.0);
    EXPECT_FALSE(invalid);
}

// How each notation reads a real argument and what it refuses: a word that reads 0, an
// infinity or NaN written out with or without a sign, and anything beyond a float's range.
struct RealArgumentCase {
    const char* text;
    bool decimalTaken;
    float decimal;
    bool strtodTaken;
    float strtod;
};

TEST(ParseHelpers, ReadRealArgumentTakesFiniteFloatsOnly) {
    const std::string longNumber(400, '9');
    const RealArgumentCase cases[] = {
        {"1.5", true, 1.5f, true, 1.5f},
        {"  -2.5e3x", true, -2500.0f, true, -2500.0f},
        {"0x10", true, 0.0f, true, 16.0f},  // hexadecimal only where strtod reads
        {"0x1.8p1", true, 0.0f, true, 3.0f},
        {"-0X2", true, -0.0f, true, -2.0f},
        {"0", true, 0.0f, true, 0.0f},
        {"", true, 0.0f, true, 0.0f},
        {"-", true, 0.0f, true, 0.0f},
        {"3.4e38", true, 3.4e38f, true, 3.4e38f},  // the largest floats are finite
        {"-3.4e38", true, -3.4e38f, true, -3.4e38f},
        {"1e-50", true, 0.0f, true, 0.0f},  // too small for a float: it is 0
        {"abc", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"-inf", false, 0, false, 0},
        {"+Infinity", false, 0, false, 0},
        {"nan", false, 0, false, 0},
        {" -NaN(1)", false, 0, false, 0},
        {"1e999", false, 0, false, 0},
        {"-1e999", false, 0, false, 0},
        {"1e39", false, 0, false, 0},  // a double, but beyond a float
        {"-3.5e38", false, 0, false, 0},
        {longNumber.c_str(), false, 0, false, 0},
    };
    for (const RealArgumentCase& c : cases) {
        SCOPED_TRACE(c.text);
        float value = 42.0f;
        EXPECT_EQ(readRealArgument(c.text, RealNotation::Decimal, &value), c.decimalTaken);
        EXPECT_EQ(value, c.decimalTaken ? c.decimal : 42.0f);  // untouched when refused
        value = 42.0f;
        EXPECT_EQ(readRealArgument(c.text, RealNotation::Strtod, &value), c.strtodTaken);
        EXPECT_EQ(value, c.strtodTaken ? c.strtod : 42.0f);
    }
    float value = 42.0f;
    EXPECT_TRUE(readRealArgument(nullptr, RealNotation::Strtod, &value));
    EXPECT_EQ(value, 0.0f);
}

TEST(ParseHelpers, AllFiniteFindsAnyInfinityOrNaN) {
    const float finite[] = {0.0f, -3.4e38f, 1e-45f};
    EXPECT_TRUE(allFinite(finite, 3));
    EXPECT_TRUE(allFinite(nullptr, 0));
    for (float bad :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        const float values[] = {1.0f, 2.0f, bad};
        EXPECT_FALSE(allFinite(values, 3));
        EXPECT_TRUE(allFinite(values, 2));  // only the count given is looked at
    }
}

// Under a locale whose decimal point is ',' (a host may set one), '.' is still the point
// and ',' ends the number, as in the C locale. The build makes such a locale for the Linux
// test runs (TRACK_TEST_LOCALE_DIR, from the system's locale sources); Windows and Wine have
// "German" of their own. Without one the test fails: skipped, it would let a reading in the
// host's locale through.
TEST(ParseHelpers, RealsAreReadInTheCLocaleWhateverTheLocaleIs) {
    const std::string localeDir = TRACK_TEST_LOCALE_DIR;  // empty: the system's locales
    std::string searchPath;
    const bool searchPathSet = platform::environmentVariable("LOCPATH", searchPath);
    if (!localeDir.empty()) {
        ASSERT_TRUE(platform::setEnvironmentVariable("LOCPATH", localeDir.c_str()));
    }
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "German"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            commaLocale = name;
            break;
        }
    }
    if (!localeDir.empty()) {
        // The locale stays selected without the variable; an empty one is no search path.
        ASSERT_TRUE(
            platform::setEnvironmentVariable("LOCPATH", searchPathSet ? searchPath.c_str() : ""));
    }
    if (commaLocale == nullptr) {
        std::setlocale(LC_NUMERIC, before.c_str());
        FAIL() << "no locale with ',' as its decimal point: neither \"de_DE.UTF-8\" (the "
                  "build makes it in \""
               << localeDir
               << "\" with localedef, from the package locales of scripts/install-deps.sh) nor "
                  "\"German\" can be selected";
    }
    struct Case {
        const char* text;
        double cLocale;  // toRealCLocale
        double decimal;  // toReal
    };
    const Case cases[] = {{"1.5", 1.5, 1.5},
                          {"1,5", 1.0, 1.0},
                          {"-0x1.8p1", -3.0, -0.0},
                          {"2.5,7.5", 2.5, 2.5},
                          {"1.2.3", 1.2, 1.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toRealCLocale(c.text), c.cLocale);
        EXPECT_EQ(toReal(c.text), c.decimal);
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}
