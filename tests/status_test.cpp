// SPDX-License-Identifier: MIT
// json_ec_status on the base library's own catalogue: the message of a code
// that has one, and for every other the unknown-value form as snprintf
// writes it, for every int near each change in its number of digits.
#include "kind_model.h"
#include "qvbase.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qvtest::take_text;
using qvtest::unknown_form;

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

TEST(StatusCodes, EveryIntNearEachChangeOfDigitCountGivesItsMessageOrItsForm)
{
    const std::vector<int> codes = qvtest::codes_near_digit_counts();
    int with_message = 0;
    for (const int code : codes) {
        const char *message = getECmsg(code);
        const bool none = std::strcmp(message, "invalid error number") == 0;
        with_message += none ? 0 : 1;
        ASSERT_EQ(take_text(json_ec_status(code)), none ? unknown_form(code) : message) << code;
    }
    EXPECT_GT(with_message, 0);
}

}  // namespace
