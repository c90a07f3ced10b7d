/*
 * Builds the recorder's settings from a text file of keyword lines and from environment variables,
 * which take precedence. loadRecorderSettings chooses the file, has parseRecorderConfig fill the
 * settings, then applies the variables and checks that a library and an output are named. Failure
 * is reported as false with a message in error, and the settings may then be partly filled.
 * expandOutputPattern is a separate step that turns the stored pattern into a path for a given
 * time.
 */
#include "recorder/RecorderConfig.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/Platform.h"
#include "platform/TextHelpers.h"

namespace recorder {

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool readLimit(const std::string& text, uint64_t& bytes) {
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so
    // the text must start with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long megabytes = std::strtoull(text.c_str(), &end, 10);
    // The end check refuses trailing text such as "5 MB". The bound of 2^40 keeps the product
    // below within 64 bits. On failure bytes keeps its old value.
    if (errno != 0 || *end != '\0' || megabytes == 0 || megabytes > (uint64_t{1} << 40)) {
        return false;
    }
    bytes = megabytes * 1000000u;
    return true;
}

}  // namespace

bool parseRecorderConfig(const std::string& text, const std::string& folder,
                         RecorderSettings& settings, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        const std::size_t blank = content.find_first_of(" \t");
        const std::string keyword = content.substr(0, blank);
        // Only the first run of blanks separates keyword and value, so a path may contain spaces
        // without quotes.
        const std::string value =
            blank == std::string::npos ? std::string() : trimmed(content.substr(blank));
        // The prefix is set before the checks so that each message starts with the line number; a
        // line that passes clears it again.
        error = "line " + std::to_string(number) + ": ";
        if (keyword != "library" && keyword != "output" && keyword != "limit") {
            error.append("unknown keyword \"")
                .append(keyword)
                .append("\" (library, output or limit)");
            return false;
        }
        if (value.empty()) {
            error.append("\"").append(keyword).append("\" needs a value");
            return false;
        }
        if (keyword == "limit") {
            if (!readLimit(value, settings.limitBytes)) {
                error.append("the limit \"")
                    .append(value)
                    .append("\" is not a number of megabytes");
                return false;
            }
            error.clear();
            continue;
        }
        error.clear();
        // The folder is joined as it stands, so it must end in a separator. When a keyword is
        // repeated, the last line wins.
        const std::string path = platform::isAbsolutePath(value) ? value : folder + value;
        (keyword == "library" ? settings.libraryPath : settings.outputPattern) = path;
    }
    return true;
}

bool loadRecorderSettings(const std::string& modulePath, RecorderSettings& settings,
                          std::string& error) {
    settings = RecorderSettings();
    std::string configPath = platform::folderOf(modulePath) + kConfigFileName;
    std::string named;
    if (platform::environmentVariable(kConfigVariable, named) && !named.empty()) {
        configPath = named;
    }
    std::string library;
    std::string output;
    std::string limit;
    const bool haveLibrary =
        platform::environmentVariable(kLibraryVariable, library) && !library.empty();
    const bool haveOutput =
        platform::environmentVariable(kOutputVariable, output) && !output.empty();
    const bool haveLimit = platform::environmentVariable(kLimitVariable, limit) && !limit.empty();

    // Binary mode can leave a carriage return at the end of a line; trimmed removes it.
    std::ifstream file(configPath, std::ios::in | std::ios::binary);
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        std::string reason;
        // Relative paths count from the folder of the file actually read, which need not be the
        // module's when a variable named it.
        if (!parseRecorderConfig(text.str(), platform::folderOf(configPath), settings, reason)) {
            error = configPath + ": " + reason;
            return false;
        }
    } else if (!(haveLibrary && haveOutput)) {
        error = configPath + ": cannot read the recorder's configuration (nor do " +
                kLibraryVariable + " and " + kOutputVariable + " give it)";
        return false;
    }
    // Values from variables replace those of the file and are taken as given, with no folder put
    // in front.
    if (haveLibrary) settings.libraryPath = library;
    if (haveOutput) settings.outputPattern = output;
    if (haveLimit && !readLimit(limit, settings.limitBytes)) {
        error = std::string(kLimitVariable) + ": \"" + limit + "\" is not a number of megabytes";
        return false;
    }
    if (settings.libraryPath.empty()) {
        error = configPath + ": no \"library\" line names the vendor's library";
        return false;
    }
    if (settings.outputPattern.empty()) {
        error = configPath + ": no \"output\" line names the recording file";
        return false;
    }
    return true;
}

std::string expandOutputPattern(const std::string& pattern, int64_t wallSeconds) {
    std::tm local{};
    if (!platform::toLocalTime(static_cast<std::time_t>(wallSeconds), local)) return pattern;
    // strftime returns 0 when the result does not fit, and the pattern is then used unexpanded.
    // "run-%H%M.rec" at 14:05 becomes "run-1405.rec".
    std::string out(pattern.size() + 256, '\0');
    const std::size_t length = std::strftime(&out[0], out.size(), pattern.c_str(), &local);
    if (length == 0) return pattern;
    out.resize(length);
    return out;
}

}  // namespace recorder
