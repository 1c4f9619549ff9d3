#include "merge/layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brenvik {
namespace {

TEST(ParseLayout, ReadsADecimalIntegerWithBlanksAndSign) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"9", 9}, {" 4 ", 4}, {"+6", 6},  {"-4", -4}, {"2", 2},   {"0", 0}, {"\t9\n", 9},
        {"x", 1}, {"", 1},    {"4.0", 1}, {"0x4", 1}, {"4 4", 1}, {"+", 1}, {"--4", 1},
    };
    for (const auto& [text, layout] : cases) EXPECT_EQ(parse_layout(text), layout) << "'" << text << "'";
    // Only ASCII white space is a blank here.
    EXPECT_EQ(parse_layout("\u00A04"), 1);
    // Beyond a million either way every integer is layout 1.
    EXPECT_EQ(parse_layout("-1000000"), -1000000);
    EXPECT_EQ(parse_layout("1000001"), 1);
    EXPECT_EQ(parse_layout("-1000001"), 1);
    EXPECT_EQ(parse_layout("99999999999999999999"), 1);
}

TEST(LayoutAsGiven, NamesTheIntegerAsWrittenWithoutBlanksPlusAndLeadingZeros) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" +0009 ", "9"}, {"-04", "-4"}, {"-0", "0"}, {"000", "0"}, {"x", "1"}, {"", "1"}, {"4.0", "1"},
    };
    for (const auto& [text, given] : cases) EXPECT_EQ(layout_as_given(text), given) << "'" << text << "'";
    EXPECT_EQ(layout_as_given("99999999999999999999"), "99999999999999999999");
}

TEST(HistoryLayout, ReadsTheFieldWithUnicodeBlanksWithinIntsRangeAndZeroOtherwise) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"4", 4},   {" +6 ", 6}, {"-4", -4}, {"", 0},    {" ", 0},   {"++4", 0},
        {"-+4", 0}, {"--4", 0},  {"4up", 0}, {"4 4", 0}, {"4.0", 0}, {"0x4", 0},
    };
    for (const auto& [field, layout] : cases) EXPECT_EQ(history_layout(field), layout) << "'" << field << "'";
    // A no-break and an em space are blanks here.
    EXPECT_EQ(history_layout("\u00A09\u2003"), 9);
    // "+-" is read as "-", as the history has always been read.
    EXPECT_EQ(history_layout("+-4"), -4);
    EXPECT_EQ(history_layout("2147483647"), 2147483647);
    EXPECT_EQ(history_layout("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(history_layout("2147483648"), 0);
}

}  // namespace
}  // namespace brenvik
