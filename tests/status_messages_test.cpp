// SPDX-License-Identifier: MIT
// json_ec_status on messages the suite's catalogue could hold: this program
// defines getECmsg itself and exports it, so the dynamic linker binds the
// library's calls to this catalogue instead of the base library's.
#include "qvbase.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::take_text;

// 1023 bytes of "x" followed by the given tail.
std::string after_cut(const std::string &tail)
{
    return std::string(1023, 'x') + tail;
}

// n bytes of "x", then the given tail.
std::string after_x(std::size_t n, const std::string &tail)
{
    return std::string(n, 'x') + tail;
}

}  // namespace

extern "C" const char *getECmsg(int status)
{
    // The long messages, built at the first call rather than before main.
    static const std::string long_ascii = after_cut("yyyy");
    static const std::string long_straddling = after_x(1022, "\xC3\xA9tail");  // é across the cut
    static const std::string long_ending_whole = after_cut("\xC3\xA9");        // é after the cut
    static const std::string euro_one_in = after_x(1022, "\xE2\x82\xAC");      // € across the cut
    static const std::string euro_two_in = after_x(1021, "\xE2\x82\xAC!");     // € across the cut
    static const std::string ending_at_cut = after_x(1021, "\xC3\xA9tail");    // é ends at the cut
    static const std::string clef_three_in = after_x(1020, "\xF0\x9D\x84\x9E");  // 𝄞 across the cut
    static const std::string latin1_long = after_x(1022, "\xE9\xE9");  // Latin-1 é across the cut
    static const std::string broken_at_cut = after_x(1022, "\xC3\x28");  // no character across it

    switch (status) {
    case 0: return "the operation succeeded";
    case 1: return "the message says: invalid error number";
    case 2: return "invalid error number ";
    case 3: return long_ascii.c_str();
    case 4: return long_straddling.c_str();
    case 5: return long_ending_whole.c_str();
    case 6: return "caf\xE9";  // Latin-1, not UTF-8
    case 7: return "";
    case 8: return "d\xC3\xA9j\xC3\xA0 vu";
    case 10: return euro_one_in.c_str();
    case 11: return euro_two_in.c_str();
    case 12: return ending_at_cut.c_str();
    case 13: return clef_three_in.c_str();
    case 14: return latin1_long.c_str();
    case 15: return broken_at_cut.c_str();
    default: return "invalid error number";
    }
}

namespace {

TEST(StatusMessages, OnlyTheExactMarkerMeansNoMessage)
{
    EXPECT_EQ(take_text(json_ec_status(0)), "the operation succeeded");
    EXPECT_EQ(take_text(json_ec_status(1)), "the message says: invalid error number");
    EXPECT_EQ(take_text(json_ec_status(2)), "invalid error number ");
    EXPECT_EQ(take_text(json_ec_status(9)), "UnknownValue 9");
    EXPECT_EQ(take_text(json_ec_status(-1)), "UnknownValue -1");
    EXPECT_EQ(take_text(json_ec_status(7)), "");
}

TEST(StatusMessages, ALongMessageIsCutTo1023Bytes)
{
    EXPECT_EQ(take_text(json_ec_status(3)), std::string(1023, 'x'));
    EXPECT_EQ(take_text(json_ec_status(5)), std::string(1023, 'x'));
}

// A cut inside a character moves back to the character's start, so that a
// valid message stays valid: the text is never lost for where its cut falls.
TEST(StatusMessages, ALongMessageIsCutAtTheLastWholeCharacter)
{
    EXPECT_EQ(take_text(json_ec_status(4)), std::string(1022, 'x'));
    EXPECT_EQ(take_text(json_ec_status(10)), std::string(1022, 'x'));
    EXPECT_EQ(take_text(json_ec_status(11)), std::string(1021, 'x'));
    EXPECT_EQ(take_text(json_ec_status(12)), after_x(1021, "\xC3\xA9"));
    EXPECT_EQ(take_text(json_ec_status(13)), std::string(1020, 'x'));
}

TEST(StatusMessages, TextThatIsNotUtf8GivesNull)
{
    EXPECT_EQ(json_ec_status(6), nullptr);
    EXPECT_EQ(json_ec_status(14), nullptr);  // Latin-1 before the cut
    EXPECT_EQ(json_ec_status(15), nullptr);  // a lead byte without its continuation
    EXPECT_EQ(take_text(json_ec_status(8)), "d\xC3\xA9j\xC3\xA0 vu");
}

}  // namespace
