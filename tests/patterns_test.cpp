// SPDX-License-Identifier: MIT
// The tool's generated regular expressions against brute force: the texts
// of integer ranges, of every int but a few, and of sets of texts of one
// length, matched with std::regex's ECMAScript grammar, must be exactly the
// texts the sets hold.
#include "patterns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares generated regular expressions with plain arithmetic or set membership. Each test builds
// a pattern from a range, a list of excluded codes or a set of texts, then tries members and
// non-members and expects a match exactly for the members. The helper demands that the whole text
// match, so a pattern that fits only part of a number fails; the last test searches instead, to
// examine the end marker by itself. The random generators have fixed seeds, so a failure repeats
// on the next run.
bool matches(const std::regex &pattern, const std::string &text)
{
    return std::regex_match(text, pattern);
}

TEST(Patterns, RangesHoldExactlyTheirIntegersAsPercentDWritesThem)
{
    // The ends cluster where the number of digits or the leading digit changes, such as 99 to 100
    // and 199 to 200, and each ordered pair is tried, including ranges of a single number.
    const std::vector<std::uint64_t> ends = {0,    1,    9,    10,   11,    19,   20,
                                             99,   100,  101,  199,  200,   209,  999,
                                             1000, 1234, 4321, 9999, 10000, 65535};
    std::mt19937_64 random(20130601);
    for (const std::uint64_t low : ends) {
        for (const std::uint64_t high : ends) {
            if (low > high)
                continue;
            SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
            const std::regex pattern(qvcli::range_pattern(low, high));
            std::set<std::uint64_t> numbers = {low, low + 1, high, high + 1};
            // The numbers are unsigned, so 0 - 1 would wrap to the largest 64-bit value.
            if (low > 0)
                numbers.insert(low - 1);
            for (int i = 0; i < 40; ++i)
                numbers.insert(random() % (2 * high + 12));
            for (const std::uint64_t n : numbers) {
                EXPECT_EQ(matches(pattern, std::to_string(n)), n >= low && n <= high) << n;
                // A leading zero or plus sign must be refused even when the number itself is in
                // the range.
                EXPECT_FALSE(matches(pattern, "0" + std::to_string(n))) << "0" << n;
                EXPECT_FALSE(matches(pattern, "+" + std::to_string(n))) << "+" << n;
            }
        }
    }
}

TEST(Patterns, EveryIntButTheExcludedOnes)
{
    // The empty list asks for a pattern of all ints, and the last list removes both ends of the
    // type.
    const std::vector<std::vector<int>> excluded = {
        {}, {0}, {-4, -3, -2, -1, 0, 1, 2, 3, 4, 5}, {1, 2, 3, 16}, {INT_MIN, INT_MAX, -1, 0}};
    std::mt19937_64 random(1370088000);
    for (const std::vector<int> &codes : excluded) {
        const std::regex pattern(qvcli::int_pattern_except(codes));
        const std::set<long long> out(codes.begin(), codes.end());
        std::set<long long> numbers = {INT_MIN, INT_MAX, -10, 10, 99, -99, 100, -100};
        for (const int code : codes) {
            // The sum is done in long long, so the neighbours of INT_MIN and INT_MAX don't
            // overflow.
            for (const long long near : {-1LL, 0LL, 1LL})
                numbers.insert(code + near);
        }
        for (int i = 0; i < 200; ++i)
            numbers.insert(static_cast<int>(random()));
        numbers.insert(std::int64_t{INT_MAX} + 1);
        numbers.insert(std::int64_t{INT_MIN} - 1);
        for (const long long n : numbers) {
            const bool is_int = n >= INT_MIN && n <= INT_MAX;
            EXPECT_EQ(matches(pattern, std::to_string(n)), is_int && out.count(n) == 0) << n;
        }
        // Spellings that std::to_string never produces for an int, though several have an int's
        // value.
        for (const char *text : {"-0", "+1", "01", "-01", "", "-", " 1", "1 ", "1e3", "0x1"})
            EXPECT_FALSE(matches(pattern, text)) << text;
    }
}

TEST(Patterns, SetsOfTextsOfOneLength)
{
    std::mt19937_64 random(42);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> chosen;
        std::set<std::string> held;
        // A share of 1 to 9 keeps roughly 10 to 90 percent of the texts, so both sparse and dense
        // sets occur.
        const unsigned share = 1 + static_cast<unsigned>(random() % 9);
        for (int n = 0; n < 1000; ++n) {
            // Adding 1000 and dropping the first digit pads to three digits: 7 becomes "1007",
            // then "007".
            const std::string text = std::to_string(1000 + n).substr(1);
            if (random() % 10 < share) {
                chosen.push_back(text);
                held.insert(text);
            }
        }
        if (chosen.empty())
            continue;
        const std::regex pattern(qvcli::fixed_length_pattern(chosen));
        for (int n = 0; n < 1000; ++n) {
            const std::string text = std::to_string(1000 + n).substr(1);
            EXPECT_EQ(matches(pattern, text), held.count(text) == 1) << text;
        }
    }
}

// The end of the text: no line feed may follow in either engine.
TEST(Patterns, TheEndOfTheTextIsTheEnd)
{
    // regex_search doesn't require the match to reach the end of the text, so the last two
    // refusals must come from text_end.
    const std::regex pattern(std::string("^a") + qvcli::text_end);
    EXPECT_TRUE(std::regex_search("a", pattern));
    EXPECT_FALSE(std::regex_search("a\n", pattern));
    EXPECT_FALSE(std::regex_search("ab", pattern));
}

}  // namespace
