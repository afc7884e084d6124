// SPDX-License-Identifier: MIT
// The tool's machinery apart from its commands: a small file read whole,
// and the text of another library shown in a message.
#include "io.h"
#include "scratch.h"
#include "values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::gzipped;
using qvtest::ScratchDir;

TEST(ReadFileText, TakesAMarkGzipAndCarriageReturnsAndBoundsTheSize)
{
    const ScratchDir dir;
    const std::string map = "{\"a\": \"job_state\",\r\n \"/b\": \"time\"}";
    const std::string text = "{\"a\": \"job_state\",\n \"/b\": \"time\"}";
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {map, text},    {"\xEF\xBB\xBF" + map, text}, {gzipped("\xEF\xBB\xBF" + map), text},
        {"", ""},       {"\xEF\xBB", "\xEF\xBB"},  // half a mark is text
        {"{}\n", "{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(qvcli::read_file_text(dir.file("map.json", c.bytes), 1024), c.text);
    }
    const std::string big = dir.file("big.json", std::string(1025, ' '));
    EXPECT_EQ(qvcli::read_file_text(big, 1025), std::string(1025, ' '));
    const std::string lines =
        dir.file("lines.json", std::string(600, ' ') + "\n" + std::string(600, ' '));
    for (const std::string &name : {big, lines}) {
        try {
            qvcli::read_file_text(name, 1024);
            ADD_FAILURE() << name << " was read";
        } catch (const qvcli::ReadError &error) {
            EXPECT_NE(std::string(error.what()).find("larger than 1024 bytes"), std::string::npos)
                << error.what();
        }
    }
}

TEST(ReadFileText, SaysWhyAFileCannotBeRead)
{
    const ScratchDir dir;
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {dir.path(), "cannot read \"" + dir.path() + "\": Is a directory"},
        {dir.path("none"), "cannot read \"" + dir.path("none") + "\": No such file or directory"},
        {dir.file("cut.gz", gzipped("{\"a\": 1}").substr(0, 12)), "the gzip data is cut short"},
        // Method 7: no deflate stream.
        {dir.file("bad.gz", "\x1f\x8b\x07\x01garbage and more"), "corrupt gzip data"},
        {dir.file("map.xz", std::string("\xfd"
                                        "7zXZ\0rest",
                                        10)),
         "compressed with xz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            qvcli::read_file_text(c.name, 1024);
            ADD_FAILURE() << "read";
        } catch (const qvcli::ReadError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// jansson quotes the bytes of the input in its messages as they stand.
TEST(EscapedText, ShowsWhatATerminalWouldActOnAsTheQuotingRuleDoes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'[' or '{' expected near 'not'", "'[' or '{' expected near 'not'"},
        {"invalid token near '\x1b[2J'", "invalid token near '\\x1b[2J'"},
        {"near '\xE2\x80\xAE"
         "abc'",
         "near '\\u{202e}abc'"},
        {"near '\xEF\xBB\xBF'", "near '\\u{feff}'"},
        {"near '\xff\xfe'", "near '\\xff\\xfe'"},
        {"near '\"a\\\\q'", "near '\"a\\\\\\\\q'"},
        {"near '\xC3\xA9t\xC3\xA9'", "near '\xC3\xA9t\xC3\xA9'"},
        {std::string("NUL \0 here", 10), "NUL \\x00 here"},
        {std::string(200, 'a'), std::string(200, 'a')},  // never cut
    };
    for (const auto &[text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qvcli::escaped_text(text), shown);
    }
}

}  // namespace
