// SPDX-License-Identifier: MIT
// The tool's machinery apart from its commands: a small file read whole,
// and the text of another library shown in a message.
#include "io.h"
#include "scratch.h"
#include "values.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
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
    // The reader keeps the start of a long line from its buffer.
    EXPECT_THROW(qvcli::read_file_text(dir.file("map.json", "{}"), qvcli::Line::prefix_max - 1),
                 std::invalid_argument);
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

// The lines of an input as the reader must give them: split at each line
// feed, a carriage return before it dropped, a byte-order mark at the very
// start skipped, a line longer than max given as its first prefix_max
// bytes and its length; no line after a final line feed.
std::vector<std::pair<std::string, std::size_t>> model_lines(std::string text, std::size_t max)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<std::pair<std::string, std::size_t>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        const bool last = feed == std::string::npos;
        std::string line = text.substr(start, last ? std::string::npos : feed - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t length = line.size();
        if (length > max)
            line.resize(qvcli::Line::prefix_max);
        lines.emplace_back(line, length);
        start = last ? text.size() : feed + 1;
    }
    return lines;
}

namespace {

std::size_t below(std::mt19937 &chooser, std::size_t n)
{
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(chooser);
}

// Lines of every length about max, blank ones, carriage returns, a mark.
std::string generated_text(std::mt19937 &chooser, std::size_t max)
{
    std::string text = below(chooser, 8) == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t count = below(chooser, 40);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t shape = below(chooser, 6);
        const std::size_t length = shape == 0   ? 0
                                   : shape == 1 ? max - 1 + below(chooser, 3)
                                   : shape == 2 ? max * 2 + below(chooser, max)
                                                : below(chooser, 200);
        for (std::size_t j = 0; j < length; ++j)
            text += static_cast<char>('a' + below(chooser, 26));
        if (below(chooser, 5) == 0)
            text += '\r';
        if (i + 1 < count || below(chooser, 2) == 0)
            text += '\n';
    }
    return text;
}

// text as it stands, or as gzip in one to three members cut anywhere.
std::string stored(std::mt19937 &chooser, const std::string &text)
{
    if (below(chooser, 2) == 0)
        return text;
    const std::size_t cut = below(chooser, text.size() + 1);
    const std::size_t again = cut + below(chooser, text.size() - cut + 1);
    std::string bytes = gzipped(text.substr(0, cut));
    if (below(chooser, 2) == 0)
        return bytes + gzipped(text.substr(cut, again - cut)) + gzipped(text.substr(again));
    return bytes + gzipped(text.substr(cut));
}

}  // namespace

// Against the model, on generated inputs: lines of every length about the
// buffer's, blank ones, carriage returns, a mark, as text and as gzip in
// one to three members cut anywhere.
TEST(Input, GivesTheLinesOfTheTextPlainOrCompressed)
{
    const ScratchDir dir;
    std::mt19937 chooser(20270104);
    qvcli::Output nothing(-1);
    for (int round = 0; round < 300; ++round) {
        const std::size_t max = std::vector<std::size_t>{320, 1000, 4096}[below(chooser, 3)];
        const std::string text = generated_text(chooser, max);
        const std::string bytes = stored(chooser, text);
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string name = dir.file("input", bytes);
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<std::pair<std::string, std::size_t>> read;
        {
            qvcli::Input input(fd, nothing, "input", max);
            qvcli::Line line;
            while (input.next(line))
                read.emplace_back(std::string(line.text), line.length);
        }
        close(fd);
        EXPECT_TRUE(read == model_lines(text, max))
            << read.size() << " lines, not " << model_lines(text, max).size();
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
