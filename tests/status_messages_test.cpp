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

const std::string long_ascii = after_cut("yyyy");
const std::string long_straddling = std::string(1022, 'x') + "\xC3\xA9" + "tail";  // é at 1022
const std::string long_ending_whole = after_cut("\xC3\xA9");  // é after the cut

}  // namespace

extern "C" const char *getECmsg(int status)
{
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

TEST(StatusMessages, TextThatIsNotUtf8GivesNull)
{
    EXPECT_EQ(json_ec_status(4), nullptr);  // the cut falls inside a character
    EXPECT_EQ(json_ec_status(6), nullptr);
    EXPECT_EQ(take_text(json_ec_status(8)), "d\xC3\xA9j\xC3\xA0 vu");
}

}  // namespace
