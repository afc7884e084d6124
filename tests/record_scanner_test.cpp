// SPDX-License-Identifier: MIT
// The record engine's scanner (qvrecord.hpp) against jansson's reader, the
// model: on generated lines and their one-byte mutations, a line is one
// record for the scanner where jansson reads it as one object, but for the
// numbers jansson refuses (integers beyond 64 bits, reals beyond a double)
// and a NUL in a member name, which are JSON, and for a raw NUL byte, which
// jansson drops after a number and which is never JSON.  And the shortest real of a
// number of microseconds against the shortest %.*g text that reads back.
#include "qvrecord.hpp"

#include <jansson.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

bool jansson_refuses_only_a_number_or_key(const json_error_t &error)
{
    const std::string text = error.text;
    return text.rfind("too big integer", 0) == 0 ||
           text.rfind("too big negative integer", 0) == 0 ||
           text.rfind("real number overflow", 0) == 0 ||
           text.rfind("NUL byte in object key", 0) == 0;
}

TEST(RecordScanner, AgreesWithJansson)
{
    std::mt19937 random(4242);
    const char *const pieces[] = {"{",
                                  "}",
                                  "[",
                                  "]",
                                  ",",
                                  ":",
                                  " ",
                                  "\t",
                                  "\r",
                                  "\n",
                                  "\"a\"",
                                  "\"\\u00e9\"",
                                  "\"\\ud83d\\ude00\"",
                                  "\"\\ud800\"",
                                  "\"\\q\"",
                                  "1",
                                  "-0",
                                  "0.5",
                                  "1e5",
                                  "-1.5E-3",
                                  "01",
                                  "1.",
                                  "-",
                                  "true",
                                  "fals",
                                  "null",
                                  "\"\xc3\xa9\"",
                                  "\"\xc3\"",
                                  "\"\x01\"",
                                  "\"\x7f\"",
                                  "\xef\xbb\xbf",
                                  "\"\\u0000\"",
                                  "99999999999999999999",
                                  "1e999",
                                  "\"\xf4\x90\x80\x80\"",
                                  "\"\xed\x9f\xbf\""};
    std::size_t agreed = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string line = random() % 4 == 0 ? "" : "{\"k\":";
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const std::size_t which = random() % (std::size(pieces) + 1);
            if (which == std::size(pieces)) {
                line += '\0';
            } else {
                line += pieces[which];
            }
        }
        if ((random() % 2) != 0u)
            line += "}";
        if (random() % 3 == 0 && !line.empty())
            line[random() % line.size()] = static_cast<char>(random() % 256);
        const qvrecord::Scan scan = qvrecord::check_record(line.data(), line.data() + line.size());
        json_error_t error{};
        json_t *const json = json_loadb(line.data(), line.size(), JSON_ALLOW_NUL, &error);
        const bool jansson_record = json != nullptr && json_is_object(json);
        json_decref(json);
        const bool scanner_record = scan.fault == qvrecord::Fault::none;
        // jansson's reader drops a raw NUL after a number; no line holding
        // one is a record.
        if (line.find('\0') != std::string::npos) {
            ASSERT_FALSE(scanner_record) << line;
            continue;
        }
        if (!jansson_record && json == nullptr && jansson_refuses_only_a_number_or_key(error))
            continue;
        ASSERT_EQ(scanner_record, jansson_record) << "line: " << line << " jansson: " << error.text;
        ++agreed;
    }
    EXPECT_GT(agreed, 100000U);
}

TEST(RecordScanner, ShortestRealOfMicroseconds)
{
    std::mt19937_64 random(7);
    const std::int64_t fixed[] = {1, -1, 100000, -500000, 1370088000100000, 1370088000250000,
                                  8589934591999999, -8589934591500000, 1234567, 10, 999999,
                                  // Where a quotient rounded to 64 bits and then to
                                  // a double (the x87 unit) misses the nearest.
                                  -318254345142306, 197152183671232, -1345122192790151,
                                  -2242271421338413, 17237250116316, -5368891884401896};
    for (int n = 0; n < 200000; ++n) {
        std::int64_t microseconds =
            n < static_cast<int>(std::size(fixed))
                ? fixed[n]
                : static_cast<std::int64_t>(random() % 17179869184000000ULL) - 8589934592000000LL;
        if (microseconds % 1000000 == 0)
            ++microseconds;
        char out[40];
        const std::size_t length = qvrecord::shortest_seconds(microseconds, out);
        const std::string text(out, length);
        // The double nearest to the microseconds, as the C library reads
        // their six-digit text: one rounding on every machine, the x87 unit
        // of i386 included, where a quotient would be rounded twice.
        const std::uint64_t magnitude = microseconds < 0
                                            ? 0 - static_cast<std::uint64_t>(microseconds)
                                            : static_cast<std::uint64_t>(microseconds);
        char exact[40];
        ASSERT_GT(std::snprintf(exact, sizeof exact, "%s%" PRIu64 ".%06" PRIu64,
                                microseconds < 0 ? "-" : "", magnitude / 1000000,
                                magnitude % 1000000),
                  0);
        const double target = std::strtod(exact, nullptr);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), target) << text;
        // No text with fewer significant digits reads back as the same double.
        int significant = 0;
        for (const char c : text.substr(0, text.find('e'))) {
            if (c >= '1' && c <= '9') {
                significant = significant == 0 ? 1 : significant + 1;
            } else if (c == '0' && significant > 0) {
                ++significant;
            }
        }
        if (significant > 1) {
            char shorter[400];
            ASSERT_GT(std::snprintf(shorter, sizeof shorter, "%.*g", significant - 1, target), 0);
            ASSERT_NE(std::strtod(shorter, nullptr), target) << text << " against " << shorter;
        }
    }
}

TEST(RecordScanner, QuotedAsMessagesShowTexts)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\x1b[2J", "\"\\x1b[2J\""},
        {"\xe2\x80\xae"
         "x",
         "\"\\u{202e}x\""},
        {"\xef\xbb\xbf", "\"\\u{feff}\""},
        {"\xff\xc3", "\"\\xff\\xc3\""},
        {"\xc3\xa9", "\"\xc3\xa9\""},
        {std::string(100, 'y'), "\"" + std::string(80, 'y') + "\"\xE2\x80\xA6 (100 bytes)"},
    };
    for (const auto &c : cases) {
        qvrecord::Text<1024> text;
        text.quoted(c.text.data(), c.text.size());
        EXPECT_EQ(std::string(text.data(), text.size()), c.shown);
    }
    qvrecord::Text<8> small;
    small.add("0123456789");
    EXPECT_EQ(std::string(small.data()), "0123456");
}

}  // namespace
