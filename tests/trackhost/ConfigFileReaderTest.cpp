// The configuration file reader builds the host's CConfigH as the device expects it and
// refuses, naming the line, what the table cannot hold or what is not a text line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "trackhost/ConfigFileReader.h"

namespace {

// Reads from memory, so these tests reach readConfig without a file; opening and read failures are
// covered separately through readConfigFile.
ConfigReadResult readText(const std::string& text) {
    std::istringstream input(text);
    return readConfig(input);
}

// Copies just the first argCount entries into strings, so comparisons go by text and whatever lies
// in the unused slots cannot affect them.
std::vector<std::string> argsOf(const ConfigOption& option) {
    return std::vector<std::string>(option.args, option.args + option.argCount);
}

std::string optionLines(uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += "verbose off\n";
    return text;
}

// The keyword has five characters, which QuotedTextReachesTheTerminalEscaped relies on: it cuts
// them off with substr(5) to put its own keyword before the arguments.
std::string argumentLine(uint32_t count) {
    std::string text = "order";
    for (uint32_t i = 0; i < count; ++i) text += " 1";
    return text + "\n";
}

TEST(ConfigFileReader, KeepsNameOptionsArgumentsAndRealLineNumbers) {
    const std::string text =
        "\xEF\xBB\xBF# IS-900 in the CAVE\r\n"
        "\r\n"
        "  is900   # device name\r\n"
        "port 1\r\n"
        "\r\n"
        "# the wand\r\n"
        "WANDS 0 1 0 0 0 0 0 0\r\n"
        "valuatorscale 2 [0, 0, 1, 0.5] all\n"
        "calib \"my calib.dll\" offset=0,0.1,0\n"
        "reset";  // no line end at the end of the file
    const ConfigReadResult result = readText(text);
    // The test must end here on a refusal, because config is dereferenced next; the reader's own
    // message then says why.
    ASSERT_TRUE(result.config) << result.error;
    const CConfigH& table = result.config->content();

    EXPECT_STREQ(table.deviceName, "is900");
    // ASSERT, because the loop below indexes expected with the table's count: a sixth option would
    // read past the array.
    ASSERT_EQ(table.optionCount, 5u);
    struct Expected {
        uint32_t line;
        const char* name;
        std::vector<std::string> args;
    };
    // A closed vector becomes one argument without its spaces, so "[0, 0, 1, 0.5]" is stored as
    // "[0,0,1,0.5]". Quotes are taken off while the space between them stays, commas outside
    // brackets do not split an argument, and the keyword keeps its upper case.
    const Expected expected[] = {
        {4, "port", {"1"}},
        {7, "WANDS", {"0", "1", "0", "0", "0", "0", "0", "0"}},
        {8, "valuatorscale", {"2", "[0,0,1,0.5]", "all"}},
        {9, "calib", {"my calib.dll", "offset=0,0.1,0"}},
        {10, "reset", {}},
    };
    for (uint32_t i = 0; i < table.optionCount; ++i) {
        SCOPED_TRACE(expected[i].name);
        const ConfigOption& option = table.options[i];
        EXPECT_EQ(option.lineNumber, expected[i].line);
        EXPECT_STREQ(option.name, expected[i].name);
        EXPECT_EQ(argsOf(option), expected[i].args);
        // The reader leaves the mark unset; it is set later for each option that is understood,
        // and checkIfConfigCompleted reports one that is still 0.
        EXPECT_EQ(option.consumed, 0);
    }
}

TEST(ConfigFileReader, TakesAFullTable) {
    const ConfigReadResult result =
        readText("dev\n" + optionLines(kMaxConfigOptions - 1) + argumentLine(kMaxConfigArgs) +
                 std::string(kMaxConfigLineLength, ' ') + "\n");
    ASSERT_TRUE(result.config) << result.error;
    const CConfigH& table = result.config->content();
    ASSERT_EQ(table.optionCount, kMaxConfigOptions);
    EXPECT_EQ(table.options[kMaxConfigOptions - 1].argCount, kMaxConfigArgs);
    EXPECT_EQ(table.options[kMaxConfigOptions - 1].lineNumber, kMaxConfigOptions + 1);
}

TEST(ConfigFileReader, RefusesNamingTheLine) {
    struct RefusalCase {
        const char* what;
        std::string text;
        // 0 where the refusal belongs to the whole file and not to one line.
        uint32_t line;
        std::string error;
    };
    const RefusalCase cases[] = {
        {"33 option lines", "dev\n# c\n" + optionLines(kMaxConfigOptions + 1), 35,
         "this is option line 33; a configuration may have at most 32."},
        {"65 arguments", "dev\nport 1\n" + argumentLine(kMaxConfigArgs + 1), 3,
         "the option \"order\" has 65 arguments; an option may have at most 64."},
        {"over-long line", "dev\nport " + std::string(kMaxConfigLineLength - 4, '1') + "\n", 2,
         "the line has 1025 characters; a line may have at most 1024."},
        {"far too long a line", "dev\nport " + std::string(100000, '1') + "\n", 2,
         "the line has more than 1024 characters; a line may have at most 1024."},
        {"control character", "dev\nport\x01 1\n", 2,
         "the line holds the control character 0x01; is this a text file?"},
        {"NUL byte", std::string("dev\nport 1\0\n", 12), 2,
         "the line holds the control character 0x00; is this a text file?"},
        {"unclosed vector", "dev\n\nvaluatorscale 2 [0,0,1,0.5 all\n", 3,
         "the vector \"[0,0,1,0.5 all\" has no closing \"]\"."},
        {"option starting with a vector", "dev\n[0,0,1] x\n", 2,
         "an option line begins with its keyword."},
        {"device name missing", "# set-up\nport 1\nverbose on\n", 2,
         "the first line names the device with one word, but this line has 2 words; is the "
         "device name missing?"},
        {"no device at all", "# only\n\n# comments\n", 0,
         "the file names no device: its first line that is not blank or a comment must hold "
         "the device name."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigReadResult result = readText(c.text);
        EXPECT_FALSE(result.config);
        // The line number travels beside the message, which does not hold it; runHost puts it in
        // front, as RefusedConfigurationNamesFileAndLine shows with ":2: ".
        EXPECT_EQ(result.errorLine, c.line);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(ConfigFileReader, DeviceReportsQuoteTheFilesLineNumbers) {
    // The unconsumed-option check is what a user sees first for a typo; it must point at
    // the line in the file, comments and blank lines counted.
    const ConfigReadResult result =
        readText("# header\ndev\n\nport 1\n# the typo:\nverbos on\n\nwand 0 1 0 0 0 0 0 0\n");
    ASSERT_TRUE(result.config) << result.error;
    CConfigH* table = result.config->table();
    table->options[0].consumed = 1;
    table->options[2].consumed = 1;

    CMessageH printer;
    printer.setDefaults();
    printer.setName("dev");
    // Date, time and thread number change from run to run and would make the exact comparison
    // below impossible.
    printer.showDate = printer.showTime = printer.showThreadId = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CConfigH::checkIfConfigCompleted(table, &printer));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "dev: ERROR: CConfigH: Unknown option \"verbos\" found at line 6.\n");
}

// An input that never ends, such as /dev/zero: the same text over and over.
class EndlessInput : public std::streambuf {
public:
    explicit EndlessInput(std::string unit) : unit(std::move(unit)) {}
    // Grows by a whole unit at each refill, so it can run ahead of what the reader has taken by up
    // to one unit.
    uint64_t handedOut = 0;

protected:
    // Called whenever the read area is used up. It sets the area back to the start of the same
    // text and never reports the end of input, so a reader without a bound of its own would not
    // return. The unit must not be empty, as its first character is the one handed back.
    int_type underflow() override {
        setg(unit.data(), unit.data(), unit.data() + unit.size());
        handedOut += unit.size();
        // to_int_type keeps a byte such as 0xFF distinct from the end-of-file value, which a plain
        // conversion of a signed char would not.
        return traits_type::to_int_type(unit[0]);
    }

private:
    std::string unit;
};

TEST(ConfigFileReader, EndlessInputStopsAtTheFirstLineThatBreaksTheBounds) {
    struct EndlessCase {
        const char* what;
        std::string unit;  // repeated for ever
        uint32_t line;
        std::string error;
    };
    const EndlessCase cases[] = {
        {"NUL bytes without a line end", std::string(1, '\0'), 1,
         "the line has more than 1024 characters; a line may have at most 1024."},
        {"comment lines without end", "# comment\n", 104858,
         "the file goes on past 1048576 bytes; a configuration file may have at most that."},
    };
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessInput endless(c.unit);
        // The stream only borrows the buffer, so endless must be declared first and outlive it.
        std::istream input(&endless);
        const ConfigReadResult result = readConfig(input);
        EXPECT_FALSE(result.config);
        EXPECT_EQ(result.errorLine, c.line);
        EXPECT_EQ(result.error, c.error);
        // It read about what the bound allows, not more.
        EXPECT_LE(endless.handedOut, kMaxConfigFileBytes + 64);
    }
}

TEST(ConfigFileReader, FilesThatCannotBeReadAreRefused) {
    // A folder, and a file that opens but whose read fails (/proc/self/mem at offset 0,
    // Linux only): a reason, never an exception out of the reader.
    struct UnreadableCase {
        std::string path;
        std::string error;
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    std::vector<UnreadableCase> cases = {
        {"no-such-dir/no-such-file.cfg", "the file cannot be opened."},
        {folder, "this is a folder, not a configuration file."},
    };
    // The path is tested for, so that systems without it run the other two cases.
    if (std::filesystem::exists("/proc/self/mem")) {
        cases.push_back({"/proc/self/mem", "the file cannot be read (REASON)."});
    }
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.path);
        ConfigReadResult result;
        // result is declared outside the macro so that the checks below can still see what was
        // assigned inside it.
        EXPECT_NO_THROW(result = readConfigFile(c.path));
        EXPECT_FALSE(result.config);
        EXPECT_EQ(result.errorLine, 0u);
        // The system's reason is its own (Linux: "Input/output error").
        EXPECT_EQ(std::regex_replace(result.error, std::regex("read \\(.+\\)"), "read (REASON)"),
                  c.error);
    }
}

TEST(ConfigFileReader, QuotedTextReachesTheTerminalEscaped) {
    // Bytes that are no UTF-8, or the C1 control U+009B (which some terminals take as the
    // start of an escape sequence), quoted in a refusal; well-formed text stays as it is.
    struct QuotedCase {
        const char* what;
        std::string text;
        std::string error;
    };
    // The literals are split after \x9B because a hex escape takes in every hex digit that
    // follows: the "a" of "ale" or the "2" of "2J" would become part of it. The bytes C2 9B are
    // well-formed UTF-8 and are escaped all the same, as a control, while the letters C3 BC and C3
    // 9F pass unchanged.
    const QuotedCase cases[] = {
        {"keyword",
         "dev\nsc\xFF\xC2\x9B"
         "ale" +
             argumentLine(kMaxConfigArgs + 1).substr(5),
         "the option \"sc\\xFF\\xC2\\x9Bale\" has 65 arguments; an option may have at most 64."},
        {"vector",
         "dev\nvaluatorscale [1,\xFF\xC2\x9B"
         "2J,Gr\xC3\xBC\xC3\x9F\n",
         "the vector \"[1,\\xFF\\xC2\\x9B2J,Gr\xC3\xBC\xC3\x9F\" has no closing \"]\"."},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigReadResult result = readText(c.text);
        EXPECT_FALSE(result.config);
        EXPECT_EQ(result.error, c.error);
    }
}

}  // namespace
