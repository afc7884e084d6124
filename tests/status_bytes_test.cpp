// SPDX-License-Identifier: MIT
// json_ec_status against json_string of the message cut as a 1024-byte copy
// cuts it, moved back to the start of a character that the cut would split,
// for messages of every length up to 80 bytes and around the cut,
// with a byte above 0x7F at every position: the messages that are ASCII go
// to jansson unchecked, all others are checked as UTF-8.  This program
// defines getECmsg itself and exports it, so that the library's calls reach
// the message under test.
#include "qvbase.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

using qvtest::take_text;

int status_under_test = 1;
std::string message_under_test;

}  // namespace

extern "C" const char *getECmsg(int status)
{
    return status == status_under_test ? message_under_test.c_str() : "invalid error number";
}

namespace {

// Whether jansson takes the bytes as UTF-8.
bool is_utf8(const std::string &text)
{
    return take_text(json_stringn(text.data(), text.size())).has_value();
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// Where the message is cut: at 1023 bytes, or before a character of two to
// four bytes that jansson accepts and that the cut would split.
std::size_t cut_of(const std::string &message)
{
    constexpr std::size_t cut = 1023;
    if (message.size() <= cut)
        return message.size();
    for (std::size_t back = 1; back <= 3 && is_continuation(message[cut - back + 1]); ++back) {
        const std::size_t start = cut - back;
        if (static_cast<unsigned char>(message[start]) < 0xC2)
            continue;
        for (std::size_t size = back + 1; size <= 4 && start + size <= message.size(); ++size) {
            if (is_utf8(message.substr(start, size)))
                return start;
        }
    }
    return cut;
}

// What json_string makes of the copy of the message.
std::optional<std::string> expected_text(const std::string &message)
{
    const std::string copy = message.substr(0, cut_of(message));
    return take_text(json_string(copy.c_str()));
}

void expect_as_json_string(const std::string &message)
{
    message_under_test = message;
    ASSERT_EQ(take_text(json_ec_status(status_under_test)), expected_text(message))
        << message.size() << " bytes";
}

std::vector<std::size_t> lengths()
{
    std::vector<std::size_t> all;
    for (std::size_t length = 0; length <= 80; ++length)
        all.push_back(length);
    for (std::size_t length = 1010; length <= 1040; ++length)
        all.push_back(length);
    return all;
}

TEST(StatusBytes, EveryPositionOfAByteAboveAsciiInMessagesOfEveryLength)
{
    // Lone bytes that are no UTF-8 character, and the two bytes of one.
    const std::vector<std::string> insertions = {"\x80",
                                                 "\xBF",
                                                 "\xC3",
                                                 "\xE9",
                                                 "\xFF",
                                                 "\xC3\xA9",
                                                 "\xE2\x82\xAC",
                                                 "\xF0\x9D\x84\x9E",
                                                 "\xED\xA0\x80" /* a surrogate */,
                                                 "\xE0\x80\x80" /* overlong */,
                                                 "\xC3\x28"};
    for (const std::size_t length : lengths()) {
        expect_as_json_string(std::string(length, 'a'));
        for (const std::string &insertion : insertions) {
            for (std::size_t at = 0; at + insertion.size() <= length; ++at) {
                // In the long ones, the first and last bytes and a stride
                // between them that meets every position in a word.
                if (at >= 80 && at < 1000 && at % 37 != 0)
                    continue;
                std::string message(length, 'a');
                message.replace(at, insertion.size(), insertion);
                expect_as_json_string(message);
            }
        }
    }
}

TEST(StatusBytes, TheMarkerOnlyAsTheWholeCutMessage)
{
    for (const char *message :
         {"invalid error numbe", "invalid error number ", "invalid error number\xE9", ""})
        expect_as_json_string(message);
    message_under_test = "invalid error number";
    EXPECT_EQ(take_text(json_ec_status(status_under_test)), "UnknownValue 1");
}

// Code 0 is a code as any other: with the marker for a message it gives
// its unknown-value form, and with a message that message.
TEST(StatusBytes, CodeZeroWithoutAMessageGivesItsUnknownValueForm)
{
    for (const int code : {0, -1, 1, INT_MIN, INT_MAX}) {
        status_under_test = code;
        message_under_test = "invalid error number";
        EXPECT_EQ(take_text(json_ec_status(code)), "UnknownValue " + std::to_string(code));
        message_under_test = "done";
        EXPECT_EQ(take_text(json_ec_status(code)), "done") << code;
    }
    status_under_test = 1;
}

}  // namespace
