/* SPDX-License-Identifier: MIT */
#include "patterns.h"

#include <algorithm>
#include <climits>
#include <map>

namespace qvcli {

namespace {

// p1|p2|... as one group; a single alternative as it stands.
std::string either(const std::vector<std::string> &alternatives)
{
    // An empty list would give "(?:)", which matches the empty text rather than nothing;
    // range_pattern therefore tests for it before calling.
    if (alternatives.size() == 1)
        return alternatives.front();
    std::string pattern = "(?:";
    for (const std::string &alternative : alternatives) {
        // Three is the length of "(?:", so the bar goes before each alternative but the first.
        // This relies on the first one not being empty.
        if (pattern.size() > 3)
            pattern += '|';
        pattern += alternative;
    }
    return pattern + ")";
}

// A class of characters: runs of three or more as ranges.
std::string char_class(std::vector<char> chars)
{
    // Sorting brings neighbours together for the run search below, which also expects no character
    // twice.
    std::sort(chars.begin(), chars.end());
    if (chars.size() == 1)
        return std::string(1, chars.front());
    std::string pattern = "[";
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t j = i;
        // j ends on the last character of the run that starts at i. Two neighbours are written
        // side by side and three or more with a hyphen: 1, 2, 3, 5, 6 gives [1-356].
        while (j + 1 < chars.size() && chars[j + 1] == chars[j] + 1)
            ++j;
        pattern += chars[i];
        if (j >= i + 2)
            pattern += '-';
        if (j >= i + 1)
            pattern += chars[j];
        i = j + 1;
    }
    return pattern + "]";
}

std::string any_digits(std::size_t count)
{
    // No digits remain after the last one, so a class for it stands alone: 3 to 7 is [3-7].
    if (count == 0)
        return {};
    return count == 1 ? "[0-9]" : "[0-9]{" + std::to_string(count) + "}";
}

// The texts from low to high, both of the same number of digits.
void same_length(const std::string &low, const std::string &high, std::vector<std::string> &out)
{
    const std::size_t rest = low.size() - 1;
    if (low.empty())
        return;
    if (low == high) {
        out.push_back(low);
        return;
    }
    const std::string low_rest = low.substr(1);
    const std::string high_rest = high.substr(1);
    // A shared first digit is written once and the rest is solved by recursion: 120 to 135 is 1
    // followed by the pattern of 20 to 35.
    if (low[0] == high[0]) {
        std::vector<std::string> tails;
        same_length(low_rest, high_rest, tails);
        out.push_back(std::string(1, low[0]) + either(tails));
        return;
    }
    // With different first digits the range splits in up to three: the rest of low's first digit,
    // the full digits between, and the start of high's. 25 to 47 gives 2[5-9], 3[0-9] and 4[0-7].
    // An end that already covers all its rests joins the middle.
    const bool low_full = low_rest == std::string(rest, '0');
    const bool high_full = high_rest == std::string(rest, '9');
    char first = low[0];
    char last = high[0];
    if (!low_full) {
        std::vector<std::string> tails;
        same_length(low_rest, std::string(rest, '9'), tails);
        out.push_back(std::string(1, low[0]) + either(tails));
        ++first;
    }
    std::string high_part;
    if (!high_full) {
        std::vector<std::string> tails;
        same_length(std::string(rest, '0'), high_rest, tails);
        high_part = std::string(1, high[0]) + either(tails);
        --last;
    }
    // The middle may be empty: for 25 to 34 first has become 3 and last 2.
    if (first <= last) {
        std::vector<char> middle;
        for (char c = first; c <= last; ++c)
            middle.push_back(c);
        out.push_back(char_class(middle) + any_digits(rest));
    }
    if (!high_part.empty())
        out.push_back(high_part);
}

// The alternatives of [low, high], one or more for each number of digits.
void range_alternatives(std::uint64_t low, std::uint64_t high, std::vector<std::string> &out)
{
    std::uint64_t floor = 0;
    std::uint64_t ceiling = 9;
    // Each round takes the numbers of one length, from floor to ceiling: 7 to 123 is cut into 7 to
    // 9, 10 to 99 and 100 to 123. Twenty digits are enough for UINT64_MAX.
    for (std::size_t digits = 1; low <= high && digits <= 20; ++digits) {
        if (low <= ceiling) {
            const std::uint64_t top = std::min(high, ceiling);
            std::string from = std::to_string(std::max(low, floor));
            same_length(from, std::to_string(top), out);
            // Returning here keeps top + 1 from wrapping to 0 when high is UINT64_MAX.
            if (top == high)
                return;
            low = top + 1;
        }
        floor = ceiling + 1;
        // Ten times nineteen nines would overflow, so the last ceiling is clamped.
        ceiling = ceiling > UINT64_MAX / 10 ? UINT64_MAX : ceiling * 10 + 9;
    }
}

// The alternatives of the integers of [low, high] but those of skipped,
// which is sorted.
void gaps_alternatives(std::uint64_t low, std::uint64_t high,
                       const std::vector<std::uint64_t> &skipped, std::vector<std::string> &out)
{
    std::uint64_t from = low;
    for (const std::uint64_t skip : skipped) {
        // A repeated entry is below from by now and is passed over. With 0 to 9 and 3, 5 skipped,
        // the ranges are 0 to 2, 4 and 6 to 9.
        if (skip < from || skip > high)
            continue;
        if (skip > from)
            range_alternatives(from, skip - 1, out);
        if (skip == high)
            return;
        from = skip + 1;
    }
    range_alternatives(from, high, out);
}

}  // namespace

std::string range_pattern(std::uint64_t low, std::uint64_t high)
{
    std::vector<std::string> alternatives;
    range_alternatives(low, high, alternatives);
    return alternatives.empty() ? std::string() : either(alternatives);
}

std::string int_pattern_except(std::vector<int> excluded)
{
    std::sort(excluded.begin(), excluded.end());
    std::vector<std::uint64_t> positive;
    std::vector<std::uint64_t> negative;  // magnitudes
    for (const int code : excluded) {
        if (code >= 0) {
            positive.push_back(static_cast<std::uint64_t>(code));
        } else {
            // Negating in unsigned 64-bit arithmetic gives INT_MIN its magnitude, 2147483648,
            // which int cannot hold.
            negative.push_back(std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{code}));
        }
    }
    // Ascending codes have descending magnitudes (-5, -2 become 5, 2), and gaps_alternatives needs
    // them sorted.
    std::sort(negative.begin(), negative.end());
    std::vector<std::string> alternatives;
    gaps_alternatives(0, INT_MAX, positive, alternatives);
    std::vector<std::string> magnitudes;
    // Starting at 1 keeps "-0" out. The upper end is the magnitude of INT_MIN, one above INT_MAX.
    gaps_alternatives(1, std::uint64_t{INT_MAX} + 1, negative, magnitudes);
    if (!magnitudes.empty())
        alternatives.push_back("-" + either(magnitudes));
    return either(alternatives);
}

std::string fixed_length_pattern(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    // The texts have one length, so an empty first one means that all are empty: the recursion
    // ends here.
    if (texts.empty() || texts.front().empty())
        return {};
    // The pattern of the rest after each first character.
    std::map<char, std::vector<std::string>> by_first;
    for (const std::string &text : texts)
        by_first[text[0]].push_back(text.substr(1));
    // First characters whose rests have the same pattern, as one class.
    std::map<std::string, std::vector<char>> by_rest;
    std::vector<std::string> order;
    for (const auto &[first, rests] : by_first) {
        const std::string rest = fixed_length_pattern(rests);
        // order keeps the rests as their first characters come; by_rest alone would sort them by
        // pattern. The count must be taken before the line below creates the entry. For 12, 13,
        // 22, 23, 31 the result is (?:[12][23]|31).
        if (by_rest.count(rest) == 0)
            order.push_back(rest);
        by_rest[rest].push_back(first);
    }
    std::vector<std::string> alternatives;
    alternatives.reserve(order.size());
    for (const std::string &rest : order)
        alternatives.push_back(char_class(by_rest[rest]) + rest);
    return either(alternatives);
}

}  // namespace qvcli
