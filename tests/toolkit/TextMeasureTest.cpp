// Text laid out in a width: lines broken at blanks, a line cut short.

#include "toolkit/TextMeasure.h"
#include "toolkit/CFontDesc.h"

#include <gtest/gtest.h>

TEST(TextMeasure, WrapsAtBlanksWithinTheWidthAndCutsALineWithAnEllipsis)
{
    const TextMeasure measure(kFontHelvetica12);
    const std::string text = "Round mono sub with a short legato glide; the mod wheel opens the filter.";
    // A width of a third of the whole text leaves room for about a third of it per line, so at
    // least three lines are expected.
    const CCoord width = measure.width(text) / 3;
    const std::vector<std::string> lines = measure.wrap(text, width);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string& line : lines)
    {
        EXPECT_LE(measure.width(line), width) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    // Joining the lines with single blanks must give back the exact text, so wrap breaks only at
    // blanks and drops just the one blank at each break.
    EXPECT_EQ(joined, text);

    const std::string cut = measure.fit(text, width);
    EXPECT_LE(measure.width(cut), width);
    // The last three bytes are the ellipsis, and what comes before them must be a prefix of the
    // text followed by a blank, that is, whole words.
    const std::string words = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(cut.substr(words.size()), "\xE2\x80\xA6");
    EXPECT_EQ(text.compare(0, words.size() + 1, words + " "), 0) << "whole words: " << cut;
    EXPECT_EQ(measure.fit(lines.front(), width), lines.front()) << "what fits stays whole";
}
