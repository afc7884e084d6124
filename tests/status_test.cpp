// json_ec_status on the base library's own catalogue.
#include "qvbase.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using qvtest::take_text;

TEST(StatusCodes, AKnownCodeGivesItsMessage)
{
    EXPECT_EQ(take_text(json_ec_status(0)), getECmsg(0));
    EXPECT_EQ(take_text(json_ec_status(1)), getECmsg(1));
}

TEST(StatusCodes, ACodeWithoutAMessageGivesItsUnknownValueForm)
{
    EXPECT_EQ(take_text(json_ec_status(-1)), "UnknownValue -1");
    EXPECT_EQ(take_text(json_ec_status(INT_MIN)), "UnknownValue -2147483648");
    EXPECT_EQ(take_text(json_ec_status(INT_MAX)), "UnknownValue 2147483647");
    EXPECT_EQ(take_text(json_ec_status(100000)), "UnknownValue 100000");
}

}  // namespace
