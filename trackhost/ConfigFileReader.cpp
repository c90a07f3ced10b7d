#include "trackhost/ConfigFileReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/PrintableText.h"
#include "trackhost/OptionLineSplitter.h"

namespace {

ConfigReadResult refuse(uint32_t line, const std::string& why) {
    ConfigReadResult result;
    result.errorLine = line;
    // The reason may quote the file's own text.
    result.error = platform::printableText(why);
    return result;
}

// The code of the first character that has no place in a text line (a NUL byte
// included), or -1 when there is none.
int controlCharacter(const std::string& line) {
    for (char c : line) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a code
        // below 0x20. The cast keeps such bytes acceptable.
        const auto code = static_cast<unsigned char>(c);
        if ((code < 0x20 && c != '\t') || code == 0x7F) return code;
    }
    return -1;
}

enum class LineRead { line, end, tooLong };

// Reads one line without its "\n", at most limit characters of it, so that an endless
// input without line ends (such as /dev/zero) is refused instead of read into memory.
LineRead readLine(std::istream& input, std::string& line, size_t limit, size_t& bytesRead) {
    line.clear();
    std::streambuf* buffer = input.rdbuf();
    while (true) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            input.setstate(std::ios::eofbit);
            // A last line without "\n" is still delivered; the call after it finds nothing and
            // returns end. Blank lines inside the file do not come here, because their "\n"
            // returns line below.
            return line.empty() ? LineRead::end : LineRead::line;
        }
        ++bytesRead;
        if (c == '\n') return LineRead::line;
        // Tested after the "\n" check, so a line of exactly limit characters still passes. With
        // the limit of 1028 that readConfig gives, the 1029th character makes the line too long.
        if (line.size() == limit) return LineRead::tooLong;
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace

ConfigReadResult readConfig(std::istream& input) {
    auto config = std::make_unique<HostConfig>();
    bool haveName = false;
    std::string line;
    std::vector<std::string> words;
    uint32_t lineNumber = 0;
    size_t bytesRead = 0;
    // Room for a byte-order mark and a carriage return beyond the longest line.
    const size_t lineLimit = kMaxConfigLineLength + 4;

    while (true) {
        const LineRead read = readLine(input, line, lineLimit, bytesRead);
        if (read == LineRead::end) break;
        ++lineNumber;
        // The rest of the line is still unread, so its true length is unknown and the next call
        // would take the remainder for a new line. Reading has to end here.
        if (read == LineRead::tooLong) {
            return refuse(lineNumber, "the line has more than " +
                                          std::to_string(kMaxConfigLineLength) +
                                          " characters; a line may have at most " +
                                          std::to_string(kMaxConfigLineLength) + ".");
        }
        // bytesRead counts the "\n" characters too. The test follows a whole line, so the reading
        // can pass the limit by one line at most; a file of exactly 1048576 bytes is accepted.
        if (bytesRead > kMaxConfigFileBytes) {
            return refuse(lineNumber, "the file goes on past " +
                                          std::to_string(kMaxConfigFileBytes) +
                                          " bytes; a configuration file may have at most that.");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF files
        // Editors on Windows may start a UTF-8 file with a byte-order mark.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);

        // Catches what fits readLine's wider limit but is too long once the mark and the "\r" are
        // gone: 1026 plain characters are refused here, with their exact number, while 1024
        // characters plus mark and "\r" pass.
        if (line.size() > kMaxConfigLineLength) {
            return refuse(lineNumber, "the line has " + std::to_string(line.size()) +
                                          " characters; a line may have at most " +
                                          std::to_string(kMaxConfigLineLength) + ".");
        }
        if (const int code = controlCharacter(line); code >= 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code));
            return refuse(lineNumber, std::string("the line holds the control character ") + hex +
                                          "; is this a text file?");
        }
        std::string problem;
        if (!splitOptionLine(line, words, problem)) return refuse(lineNumber, problem);
        // The line number has already gone up, so skipped lines still count in the numbers of the
        // options after them.
        if (words.empty()) continue;

        if (!haveName) {
            if (words.size() > 1) {
                return refuse(lineNumber,
                              "the first line names the device with one word, but this line "
                              "has " +
                                  std::to_string(words.size()) +
                                  " words; is the device name missing?");
            }
            config->setDeviceName(words[0]);
            haveName = true;
            continue;
        }
        if (words[0].empty() || words[0][0] == '[') {
            return refuse(lineNumber, "an option line begins with its keyword.");
        }
        const size_t argCount = words.size() - 1;
        if (argCount > kMaxConfigArgs) {
            return refuse(lineNumber, "the option \"" + words[0] + "\" has " +
                                          std::to_string(argCount) +
                                          " arguments; an option may have at most " +
                                          std::to_string(kMaxConfigArgs) + ".");
        }
        if (config->content().optionCount == kMaxConfigOptions) {
            return refuse(lineNumber, "this is option line " +
                                          std::to_string(kMaxConfigOptions + 1) +
                                          "; a configuration may have at most " +
                                          std::to_string(kMaxConfigOptions) + ".");
        }
        // The result can be ignored: the two checks above cover both cases in which addOption
        // refuses.
        config->addOption(lineNumber, words[0],
                          std::vector<std::string>(words.begin() + 1, words.end()));
    }
    if (input.bad()) return refuse(0, "the file could not be read to its end.");
    if (!haveName) {
        return refuse(0,
                      "the file names no device: its first line that is not blank or a "
                      "comment must hold the device name.");
    }
    ConfigReadResult result;
    result.config = std::move(config);
    return result;
}

ConfigReadResult readConfigFile(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return refuse(0, "this is a folder, not a configuration file.");
    }
    // Binary mode keeps CR LF line ends as they are on every system; readConfig drops them.
    std::ifstream file(path, std::ios::binary);
    if (!file) return refuse(0, "the file cannot be opened.");
    try {
        return readConfig(file);
    } catch (const std::exception&) {
        // The file's buffer reports a failed read (a folder, a file the system will not
        // read, such as /proc/self/mem) by throwing.
        const int failure = errno;
        return refuse(0, std::string("the file cannot be read (") +
                             (failure != 0 ? std::strerror(failure) : "a read failed") + ").");
    }
}
