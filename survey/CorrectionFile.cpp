/*
 * Turns a correction field into a text file and back. Reading runs strictly from top to bottom:
 * one line reader hands out the words of each line that holds content, and the header, kind,
 * order, box, count and values must come in that sequence up to the closing "end", each checked
 * before later steps rely on it. The first mismatch ends the reading with a message, and the
 * caller then gets a default field instead of a half-filled one. Writing emits the same sequence
 * and goes to a side file first, which takes the target's name only once it is complete.
 */
#include "survey/CorrectionFile.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

#include "survey/TextWords.h"

namespace survey {

namespace {

// The non-comment lines of a file, one at a time, with their numbers.
class LineReader {
public:
    // Keeps a reference to the stream, so the stream must outlive the reader.
    LineReader(std::istream& in, std::string sourceName)
        : in_(in), sourceName_(std::move(sourceName)) {}

    // The next line's words; false at the end of the file.
    bool next(std::vector<std::string>& words) {
        std::string line;
        while (std::getline(in_, line)) {
            ++lineNumber_;
            words = wordsOf(line);
            if (!isCommentOrBlank(words)) return true;
        }
        return false;
    }

    // A problem at the current line.
    std::string at(const std::string& text) const {
        return sourceName_ + " line " + std::to_string(lineNumber_) + ": " + text;
    }
    // For something missing at the end of the file, where no single line is to blame.
    std::string atEnd(const std::string& text) const { return sourceName_ + ": " + text; }

private:
    std::istream& in_;
    std::string sourceName_;
    int lineNumber_ = 0;
};

// The numbers after a keyword: words[1..count], each finite.
bool numbersAfter(const std::vector<std::string>& words, size_t count, double* values) {
    // The count is exact, so surplus words are refused as well: "low 0 0 0 5" has five words where
    // four are due.
    if (words.size() != count + 1) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!readNumber(words[i + 1], &values[i])) return false;
    }
    return true;
}

// The next line as "keyword n1 ... nk"; problem set otherwise.
bool keywordLine(LineReader& lines, const char* keyword, size_t count, double* values,
                 const std::string& shape, std::string& problem) {
    std::vector<std::string> words;
    if (!lines.next(words)) {
        problem = lines.atEnd(std::string("ends before its \"") + keyword + "\" line.");
        return false;
    }
    // Reading words[0] relies on next() handing out no blank line.
    if (words[0] != keyword || !numbersAfter(words, count, values)) {
        problem = lines.at(std::string("expected \"") + keyword + " " + shape + "\".");
        return false;
    }
    return true;
}

// count lines of three finite numbers into values.
bool valueLines(LineReader& lines, size_t count, const char* what, std::vector<double>& values,
                std::string& problem) {
    // The space for all values is taken before any line is read, so the caller must have bounded
    // count: it is at most 35 terms or 64 * 64 * 64 nodes here.
    values.assign(count * 3, 0.0);
    std::vector<std::string> words;
    for (size_t i = 0; i < count; ++i) {
        if (!lines.next(words)) {
            problem = lines.atEnd("ends after " + std::to_string(i) + " of its " +
                                  std::to_string(count) + " " + what + " lines.");
            return false;
        }
        bool good = words.size() == 3;
        // Line i fills values 3i to 3i + 2, the layout in which the field looks up its terms and
        // nodes.
        for (size_t k = 0; k < 3 && good; ++k) good = readNumber(words[k], &values[3 * i + k]);
        if (!good) {
            problem =
                lines.at(std::string("expected the three finite numbers \"dx dy dz\" of ") + what +
                         " " + std::to_string(i + 1) + " of " + std::to_string(count) + ".");
            return false;
        }
    }
    return true;
}

// Fills field as it goes, so after a false return the field may hold a mix of read and default
// values; readCorrection discards it.
bool readWhole(LineReader& lines, CorrectionField& field, std::string& problem) {
    std::vector<std::string> words;
    if (!lines.next(words)) {
        problem = lines.atEnd("is empty; a correction file begins with \"vadizav-correction 1\".");
        return false;
    }
    double version = 0;
    if (words[0] != "vadizav-correction" || !numbersAfter(words, 1, &version)) {
        problem = lines.at("is not a correction file: it begins with \"vadizav-correction 1\".");
        return false;
    }
    if (version != kCorrectionFileVersion) {
        problem = lines.at("version " + words[1] + " is not one this library reads (" +
                           std::to_string(kCorrectionFileVersion) + ").");
        return false;
    }

    // When the file ends here, the words are not looked at, and the message carries the number of
    // the last line read.
    if (!lines.next(words) || words.size() != 2 || words[0] != "kind" ||
        (words[1] != "polynomial" && words[1] != "grid")) {
        problem = lines.at("expected \"kind polynomial\" or \"kind grid\".");
        return false;
    }
    field.kind = words[1] == "polynomial" ? CorrectionKind::Polynomial : CorrectionKind::Grid;
    const bool polynomial = field.kind == CorrectionKind::Polynomial;

    double order = 0;
    if (!keywordLine(lines, "order", 1, &order, "N", problem)) return false;
    // Compared as a double before the conversion below, so 2.5 is refused rather than cut to 2.
    // The field's evaluation sizes its power tables for order 4 at most.
    if (polynomial ? !(order == 2 || order == 3 || order == 4) : order != 1) {
        problem = lines.at(polynomial ? "a polynomial's order is 2, 3 or 4."
                                      : "a grid's order is 1 (trilinear).");
        return false;
    }
    field.order = static_cast<int>(order);

    if (!keywordLine(lines, "low", 3, field.lowFeet, "x y z", problem)) return false;
    if (!keywordLine(lines, "high", 3, field.highFeet, "x y z", problem)) return false;
    for (int k = 0; k < 3; ++k) {
        // Evaluation divides by high - low on each axis, so a flat box is refused too: low 0 0 0
        // with high 10 0 8 fails on y.
        if (!(field.lowFeet[k] < field.highFeet[k])) {
            problem = lines.at("the box's high bound is not above its low bound on every axis.");
            return false;
        }
    }

    if (polynomial) {
        double terms = 0;
        if (!keywordLine(lines, "terms", 1, &terms, "N", problem)) return false;
        // The count follows from the order, for example 4 * 5 * 6 / 6 = 20 for order 3. Evaluation
        // takes its number of terms from the coefficients and indexes the exponent table with it,
        // so the two must agree.
        if (terms != polynomialTermCount(field.order)) {
            problem = lines.at("a polynomial of order " + std::to_string(field.order) + " has " +
                               std::to_string(polynomialTermCount(field.order)) + " terms.");
            return false;
        }
        if (!valueLines(lines, size_t(terms), "term", field.coefficients, problem)) return false;
    } else {
        double nodes[3];
        if (!keywordLine(lines, "nodes", 3, nodes, "nx ny nz", problem)) return false;
        size_t count = 1;
        for (int k = 0; k < 3; ++k) {
            // The range is tested first, which keeps the conversion to int defined; the second
            // test then refuses fractions such as 2.5. Two nodes are the least that form a cell to
            // interpolate in.
            if (!(nodes[k] >= kMinGridNodes && nodes[k] <= kMaxGridNodes) ||
                nodes[k] != static_cast<int>(nodes[k])) {
                problem = lines.at("a grid has 2 to 64 nodes along each axis.");
                return false;
            }
            field.nodes[k] = static_cast<int>(nodes[k]);
            // Nodes 2 3 4 make 24 lines, that is 72 numbers.
            count *= size_t(field.nodes[k]);
        }
        if (!valueLines(lines, count, "node", field.displacements, problem)) return false;
    }

    // The closing word shows that the file is whole: one cut off within its last number could
    // otherwise still pass with a wrong value.
    if (!lines.next(words) || words.size() != 1 || words[0] != "end") {
        problem = lines.at("expected \"end\" after the values.");
        return false;
    }
    // Comments and blank lines may still follow, since next() passes over them.
    if (lines.next(words)) {
        problem = lines.at("text after \"end\".");
        return false;
    }
    return true;
}

// Seventeen significant digits bring back the same double when read, at the price of texts like
// 0.10000000000000001 for 0.1. The classic locale keeps the decimal point whatever the program's
// global locale is.
std::string number(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

void writeTriples(std::ostream& out, const double* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out << number(values[3 * i]) << ' ' << number(values[3 * i + 1]) << ' '
            << number(values[3 * i + 2]) << '\n';
    }
}

}  // namespace

CorrectionFile readCorrection(std::istream& in, const std::string& sourceName) {
    CorrectionFile file;
    LineReader lines(in, sourceName);
    file.good = readWhole(lines, file.field, file.problem);
    if (!file.good) file.field = CorrectionField();
    return file;
}

CorrectionFile readCorrectionFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        CorrectionFile file;
        file.problem = path + ": cannot be opened for reading.";
        return file;
    }
    return readCorrection(in, path);
}

// Checks nothing about the field: the number of terms comes from the coefficients, not from the
// order, so a field that is not well formed gives a file that readWhole refuses.
bool writeCorrection(std::ostream& out, const CorrectionField& field,
                     const std::vector<std::string>& comments) {
    const bool polynomial = field.kind == CorrectionKind::Polynomial;
    out << "vadizav-correction " << kCorrectionFileVersion << '\n';
    out << "# A position correction of the VADizav device's correction calibration library:\n"
           "# unit frame, feet; corrected = position + displacement (docs/correction-file.md).\n";
    // A comment must not contain a line break, since only its start gets the "# ".
    for (const std::string& comment : comments) out << "# " << comment << '\n';
    out << "kind " << (polynomial ? "polynomial" : "grid") << '\n';
    out << "order " << field.order << '\n';
    out << "low " << number(field.lowFeet[0]) << ' ' << number(field.lowFeet[1]) << ' '
        << number(field.lowFeet[2]) << '\n';
    out << "high " << number(field.highFeet[0]) << ' ' << number(field.highFeet[1]) << ' '
        << number(field.highFeet[2]) << '\n';
    if (polynomial) {
        out << "terms " << field.coefficients.size() / 3 << '\n';
        writeTriples(out, field.coefficients.data(), field.coefficients.size() / 3);
    } else {
        out << "nodes " << field.nodes[0] << ' ' << field.nodes[1] << ' ' << field.nodes[2] << '\n';
        writeTriples(out, field.displacements.data(), field.displacements.size() / 3);
    }
    out << "end\n";
    // Pushes out buffered text, so that a failure such as a full disk shows in the result.
    out.flush();
    return bool(out);
}

// Until the new text is written in full, a file already at path stays untouched. On failure
// problem is written through, so it must not be null; on success it is left alone.
bool writeCorrectionFile(const std::string& path, const CorrectionField& field,
                         const std::vector<std::string>& comments, std::string* problem) {
    const std::string partial = path + ".part";
    {
        // Binary mode keeps line ends a single '\n' on Windows too. The enclosing block closes the
        // stream before the rename, which Windows refuses for a file opened this way.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out || !writeCorrection(out, field, comments)) {
            std::remove(partial.c_str());
            *problem = path + ": cannot be written.";
            return false;
        }
    }
    // Windows' rename does not replace a file; the old one goes first.
    std::remove(path.c_str());
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        *problem = path + ": cannot be written (the complete file could not be moved there).";
        return false;
    }
    return true;
}

}  // namespace survey
