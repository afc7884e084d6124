// json_ec_status against json_string of the message cut as a 1024-byte copy
// cuts it, for messages of every length up to 80 bytes and around the cut,
// with a byte above 0x7F at every position: the messages that are ASCII go
// to jansson unchecked, all others are checked as UTF-8.  This program
// defines getECmsg itself and exports it, so that the library's calls reach
// the message under test.
#include "qvbase.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qvtest::take_text;

constexpr int status_under_test = 1;
std::string message_under_test;

}  // namespace

extern "C" const char *getECmsg(int status)
{
    return status == status_under_test ? message_under_test.c_str() : "invalid error number";
}

namespace {

// What json_string makes of the copy of the message.
std::optional<std::string> expected_text(const std::string &message)
{
    const std::string copy = message.substr(0, 1023);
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
    const std::vector<std::string> insertions = {"\x80", "\xBF", "\xC3",
                                                 "\xE9", "\xFF", "\xC3\xA9"};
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

}  // namespace
