#include "recorder/RecorderConfig.h"

#include <cctype>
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

std::string fromFolder(const std::string& path, const std::string& folder) {
    return platform::isAbsolutePath(path) ? path : folder + path;
}

// A value without a comment after a blank and without its double quotes.
std::string valueOf(const std::string& rest) {
    std::string value = trimmed(rest);
    if (!value.empty() && value[0] == '"') {
        const std::size_t close = value.find('"', 1);
        if (close != std::string::npos) return value.substr(1, close - 1);
    }
    for (std::size_t hash = value.find('#'); hash != std::string::npos;
         hash = value.find('#', hash + 1)) {
        if (hash > 0 && (value[hash - 1] == ' ' || value[hash - 1] == '\t')) {
            return trimmed(value.substr(0, hash));
        }
    }
    return value;
}

// Applies one line; false with problem set when the line cannot be used.
bool readLine(const std::string& line, const std::string& folder, RecorderSettings& settings,
              std::string& problem) {
    const std::string content = trimmed(line);
    if (content.empty() || content[0] == '#') return true;
    const std::size_t blank = content.find_first_of(" \t");
    std::string keyword = content.substr(0, blank);
    for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string value =
        blank == std::string::npos ? std::string() : valueOf(content.substr(blank));
    if (keyword != "library" && keyword != "output" && keyword != "limit" && keyword != "log" &&
        keyword != "onfailure") {
        problem = "unknown keyword \"" + content.substr(0, blank) +
                  "\" (library, output, limit, log or onfailure)";
        return false;
    }
    if (value.empty()) {
        problem = "\"" + keyword + "\" needs a value";
        return false;
    }
    if (keyword == "limit") {
        if (readLimit(value, settings.limitBytes)) return true;
        problem = "the limit \"" + value + "\" is not a number of megabytes";
        return false;
    }
    if (keyword == "onfailure") {
        std::string word = value;
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word != "refuse" && word != "forward") {
            problem = "\"onfailure\" takes \"forward\" (the default) or \"refuse\", not \"" +
                      value + "\"";
            return false;
        }
        settings.refuseOnFailure = word == "refuse";
        return true;
    }
    std::string& target = keyword == "library"  ? settings.libraryPath
                          : keyword == "output" ? settings.outputPattern
                                                : settings.logPath;
    target = fromFolder(value, folder);
    return true;
}

}  // namespace

bool parseRecorderConfig(const std::string& text, const std::string& folder,
                         RecorderSettings& settings, std::string& error) {
    error.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string problem;
        if (!readLine(line, folder, settings, problem) && error.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
        }
    }
    return error.empty();
}

bool loadRecorderSettings(const std::string& modulePath, RecorderSettings& settings,
                          std::string& error) {
    settings = RecorderSettings();
    error.clear();
    std::string configPath = platform::folderOf(modulePath) + kConfigFileName;
    std::string named;
    if (platform::environmentVariable(kConfigVariable, named) && !named.empty()) {
        configPath = named;
    }
    const std::string folder = platform::folderOf(configPath);
    std::string library;
    std::string output;
    std::string limit;
    std::string log;
    const bool haveLibrary =
        platform::environmentVariable(kLibraryVariable, library) && !library.empty();
    const bool haveOutput =
        platform::environmentVariable(kOutputVariable, output) && !output.empty();
    const bool haveLimit = platform::environmentVariable(kLimitVariable, limit) && !limit.empty();
    const bool haveLog = platform::environmentVariable(kLogVariable, log) && !log.empty();

    std::ifstream file(configPath, std::ios::in | std::ios::binary);
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        std::string reason;
        if (!parseRecorderConfig(text.str(), folder, settings, reason)) {
            error = configPath + ": " + reason;
        }
    } else if (!(haveLibrary && haveOutput)) {
        error = configPath + ": cannot read the recorder's configuration (nor do " +
                kLibraryVariable + " and " + kOutputVariable + " give it)";
    }
    if (haveLibrary) settings.libraryPath = fromFolder(library, folder);
    if (haveOutput) settings.outputPattern = fromFolder(output, folder);
    if (haveLog) settings.logPath = fromFolder(log, folder);
    if (settings.logPath.empty()) settings.logPath = folder + kLogFileName;
    if (haveLimit && !readLimit(limit, settings.limitBytes) && error.empty()) {
        error = std::string(kLimitVariable) + ": \"" + limit + "\" is not a number of megabytes";
    }
    if (!error.empty()) return false;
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
