// The correction file: a written field reads back to the same doubles, and every fault of a
// file is one problem naming its line, with no field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "survey/CorrectionFile.h"

namespace {

using survey::CorrectionField;
using survey::CorrectionKind;

// Order 2 in three coordinates has 10 terms, so with three components each the field carries 30
// coefficients. The bounds are also spelled out as text in the fault table below: changing 0.1 or
// 8.125 here means changing the "low" and "high" lines searched for there.
CorrectionField polynomialField() {
    CorrectionField field;
    field.kind = CorrectionKind::Polynomial;
    field.order = 2;
    const double low[3] = {-5.25, 0.1, -4.75};
    const double high[3] = {5.5, 8.125, 5.0};
    for (int k = 0; k < 3; ++k) {
        field.lowFeet[k] = low[k];
        field.highFeet[k] = high[k];
    }
    // Values that need all their digits to survive being written as text. At i = 15 the first part
    // is 0 and only about 1.5e-16 remains, which a fixed number of decimals would lose.
    for (int i = 0; i < 30; ++i) field.coefficients.push_back(0.1 / 3 * (i - 15) + 1e-17 * i);
    return field;
}

// The node counts differ from axis to axis, so a writer or reader that swapped two axes would be
// caught. The low bound keeps the default of the type, and the high bound is 1/3, 4/3 and 7/3,
// none of which has a finite decimal form.
CorrectionField gridField() {
    CorrectionField field;
    field.kind = CorrectionKind::Grid;
    field.order = 1;
    field.nodes[0] = 2;
    field.nodes[1] = 3;
    field.nodes[2] = 4;
    for (int k = 0; k < 3; ++k) field.highFeet[k] = 1.0 / 3 + k;
    // Three displacement components for each of the 2 * 3 * 4 = 24 nodes, 72 values in all.
    for (int i = 0; i < 2 * 3 * 4 * 3; ++i) field.displacements.push_back(std::sin(i) / 7);
    return field;
}

// Compares doubles with EXPECT_EQ on purpose: a tolerance would hide digits lost in the text. Both
// value vectors are compared whatever the kind, so the one a kind does not use must come back
// empty as well.
void expectSameField(const CorrectionField& a, const CorrectionField& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.order, b.order);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.lowFeet[k], b.lowFeet[k]);
        EXPECT_EQ(a.highFeet[k], b.highFeet[k]);
        EXPECT_EQ(a.nodes[k], b.nodes[k]);
    }
    EXPECT_EQ(a.coefficients, b.coefficients);
    EXPECT_EQ(a.displacements, b.displacements);
}

// The name given here begins each problem text the fault table expects.
survey::CorrectionFile readText(const std::string& text) {
    std::istringstream in(text);
    return survey::readCorrection(in, "room.correction");
}

std::string written(const CorrectionField& field) {
    std::ostringstream out;
    // EXPECT rather than ASSERT, because a GoogleTest ASSERT cannot be used in a function that
    // returns a value. The two comments passed in take up lines of the file and so count in the
    // line numbers expected below.
    EXPECT_TRUE(survey::writeCorrection(out, field, {"surveyed 2027-01-01", "27 points"}));
    return out.str();
}

TEST(CorrectionFile, AWrittenFieldReadsBackExactly) {
    for (const CorrectionField& field : {polynomialField(), gridField()}) {
        const std::string text = written(field);
        SCOPED_TRACE(text);
        const survey::CorrectionFile file = readText(text);
        ASSERT_TRUE(file.good) << file.problem;
        expectSameField(file.field, field);
    }
    const std::string text = written(gridField());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the version line.
    EXPECT_EQ(text.rfind("vadizav-correction 1\n", 0), 0u);
    EXPECT_NE(text.find("\n# surveyed 2027-01-01\n# 27 points\nkind grid\norder 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nnodes 2 3 4\n"), std::string::npos);
}

TEST(CorrectionFile, WritesThroughAFileMovedIntoPlace) {
    const std::string path = testing::TempDir() + "survey-correction-test.correction";
    // The temporary stream closes at the end of this statement, so a complete older file is in
    // place before the write that has to replace it.
    std::ofstream(path) << "an older file\n";
    std::string problem;
    ASSERT_TRUE(survey::writeCorrectionFile(path, polynomialField(), {}, &problem)) << problem;
    const survey::CorrectionFile file = survey::readCorrectionFile(path);
    ASSERT_TRUE(file.good) << file.problem;
    expectSameField(file.field, polynomialField());
    // The ".part" file beside the target must be gone once the write has succeeded.
    EXPECT_FALSE(std::ifstream(path + ".part").good());
    std::remove(path.c_str());

    EXPECT_FALSE(survey::writeCorrectionFile("no-such-folder/x.correction", polynomialField(), {},
                                             &problem));
    EXPECT_EQ(problem, "no-such-folder/x.correction: cannot be written.");
    EXPECT_EQ(survey::readCorrectionFile("no-such-folder/x.correction").problem,
              "no-such-folder/x.correction: cannot be opened for reading.");
}

TEST(CorrectionFile, RefusesEachFaultWithItsLine) {
    const std::string good = written(polynomialField());
    // The good file's lines: 1 version, 2-5 comments, 6 kind, 7 order, 8 low, 9 high,
    // 10 terms, 11-20 terms, 21 end.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        // Only the first occurrence is replaced. A text that is not found fails the test with its
        // name, and then replace() throws for the position npos, so a changed file format cannot
        // leave a case silently testing the good file.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The first term line with its newline: 9 is the length of "terms 10\n", and the final + 1
    // takes in the newline. Replacements for it must therefore end in a newline too, or the next
    // term would join the line.
    const std::string firstTerm =
        good.substr(good.find("terms 10\n") + 9,
                    good.find('\n', good.find("terms 10\n") + 9) - good.find("terms 10\n") - 9 + 1);
    struct FaultCase {
        std::string text;
        std::string problem;
    };
    const FaultCase cases[] = {
        {"", "room.correction: is empty; a correction file begins with \"vadizav-correction 1\"."},
        {"# nothing\n\n",
         "room.correction: is empty; a correction file begins with \"vadizav-correction 1\"."},
        {replaced("vadizav-correction 1", "points 1 2 3"),
         "room.correction line 1: is not a correction file: it begins with "
         "\"vadizav-correction 1\"."},
        {replaced("vadizav-correction 1", "vadizav-correction 2"),
         "room.correction line 1: version 2 is not one this library reads (1)."},
        {replaced("kind polynomial", "kind spline"),
         "room.correction line 6: expected \"kind polynomial\" or \"kind grid\"."},
        {replaced("order 2", "order 5"),
         "room.correction line 7: a polynomial's order is 2, 3 or 4."},
        {replaced("order 2", "order two"), "room.correction line 7: expected \"order N\"."},
        {replaced("kind polynomial\norder 2", "kind grid\norder 2"),
         "room.correction line 7: a grid's order is 1 (trilinear)."},
        {replaced("low -5.25 0.10000000000000001 -4.75", "low -5.25 0.1"),
         "room.correction line 8: expected \"low x y z\"."},
        {replaced("high 5.5 8.125 5", "high 5.5 8.125 -5"),
         "room.correction line 9: the box's high bound is not above its low bound on every "
         "axis."},
        {replaced("high 5.5 8.125 5", "high 5.5 inf 5"),
         "room.correction line 9: expected \"high x y z\"."},
        {replaced("terms 10", "terms 20"),
         "room.correction line 10: a polynomial of order 2 has 10 terms."},
        {replaced(firstTerm, "1 2\n"),
         "room.correction line 11: expected the three finite numbers \"dx dy dz\" of term 1 of "
         "10."},
        {replaced(firstTerm, "1 2 nan\n"),
         "room.correction line 11: expected the three finite numbers \"dx dy dz\" of term 1 of "
         "10."},
        {good.substr(0, good.find(firstTerm) + firstTerm.size()),
         "room.correction: ends after 1 of its 10 term lines."},
        {replaced("end\n", "0 0 0\nend\n"),
         "room.correction line 21: expected \"end\" after the values."},
        {replaced("end\n", ""), "room.correction line 20: expected \"end\" after the values."},
        {good + "# a comment is fine\nkind grid\n", "room.correction line 23: text after \"end\"."},
        {replaced("kind polynomial\norder 2", "kind grid\norder 1"),
         "room.correction line 10: expected \"nodes nx ny nz\"."},
        {replaced("terms 10", "nodes 65 2 2")
             .replace(good.find("kind polynomial\norder 2"), 23, "kind grid\norder 1"),
         "room.correction line 10: a grid has 2 to 64 nodes along each axis."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.text);
        const survey::CorrectionFile file = readText(c.text);
        EXPECT_FALSE(file.good);
        // The whole message is compared, so a change of wording in the reader has to be made in
        // the table as well.
        EXPECT_EQ(file.problem, c.problem);
        // Matters most for faults found late, such as a missing "end", where all ten terms have
        // been read by then and must still not be handed out.
        EXPECT_TRUE(file.field.coefficients.empty() && file.field.displacements.empty());
    }
    // A good file's comments after the end are fine.
    EXPECT_TRUE(readText(good + "# figures\n\n").good);
}

}  // namespace
