#include "trackhost/OptionLineSplitter.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The start of a word for quoting in a message, cut so that a long line stays readable.
std::string excerpt(const std::string& line, size_t from) {
    constexpr size_t kLength = 24;
    std::string text = line.substr(from, kLength);
    if (line.size() - from > kLength) text += "...";
    return text;
}

}  // namespace

bool splitOptionLine(const std::string& line, std::vector<std::string>& words,
                     std::string& problem) {
    words.clear();
    size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') return true;

        std::string word;
        if (line[i] == '[') {
            const size_t close = line.find(']', i);
            if (close == std::string::npos) {
                problem = "the vector \"" + excerpt(line, i) + "\" has no closing \"]\".";
                return false;
            }
            for (size_t k = i; k <= close; ++k) {
                if (!isBlank(line[k])) word += line[k];
            }
            i = close + 1;
            // Text glued to the bracket ("[1,2,3]cm") stays part of the word, as the
            // device would see it without the blanks.
            while (i < line.size() && !isBlank(line[i])) word += line[i++];
        } else if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                problem = "the quoted word " + excerpt(line, i) + " has no closing quote.";
                return false;
            }
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
            if (i < line.size() && !isBlank(line[i])) {
                problem = "a closing quote must be followed by a blank or the line end: " +
                          excerpt(line, close) + ".";
                return false;
            }
        } else {
            while (i < line.size() && !isBlank(line[i])) word += line[i++];
        }
        words.push_back(word);
    }
}
