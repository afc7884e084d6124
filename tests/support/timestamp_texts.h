// SPDX-License-Identifier: MIT
// Timestamp texts for the reader's differential test and its fuzzer, made
// from a source of choices: the text of some fields (those of a time, or
// any values their widths hold), mostly as written, else with its numbers,
// separators, fraction and suffix now and then written otherwise and a few
// characters changed anywhere.  Most of these texts read, as arbitrary
// bytes rarely do, so the reader's arithmetic meets every value of every
// field and its parser every way of leaving the format.
#pragma once

#include "widths.h"

#include <sys/time.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace qvtest {

// Where the generator takes its decisions: below(n) is a number from 0 to
// n - 1, and 0 is always the usual choice, so that a source that has run
// dry (a fuzzer's short input) gives the usual text.
class Choices {
  public:
    Choices() = default;
    Choices(const Choices &) = delete;
    Choices &operator=(const Choices &) = delete;
    virtual ~Choices() = default;

    virtual std::uint32_t below(std::uint32_t n) = 0;

    // True one time in n, on the last choice.
    bool one_in(std::uint32_t n) { return below(n) == n - 1; }

    template <std::size_t n> const char *pick(const char *const (&choices)[n])
    {
        return choices[below(std::uint32_t{n})];
    }

    // A number from least to greatest, of a span of up to 2^64 - 1.
    std::int64_t between(std::int64_t least, std::int64_t greatest)
    {
        const std::uint64_t span =
            static_cast<std::uint64_t>(greatest) - static_cast<std::uint64_t>(least) + 1;
        if (span <= UINT32_MAX)
            return least + below(static_cast<std::uint32_t>(span));
        std::uint64_t value = below(UINT32_MAX);
        value = value << 32U | below(UINT32_MAX);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(least) + value % span);
    }
};

// Choices from a seeded std::mt19937.
class RandomChoices final : public Choices {
  public:
    explicit RandomChoices(std::uint32_t seed) : random_(seed) {}

    std::uint32_t below(std::uint32_t n) override
    {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
    }

  private:
    std::mt19937 random_;
};

namespace detail {

// The six numbers of a text, before they are written.
struct Fields {
    long long year, month, day, hour, minute, second;
};

// The fields of a time, as gmtime_r breaks it down where time_t has 64
// bits: the civil date of the day count (Hinnant's days_from_civil turned
// round), so that the texts are the same on every machine, whatever the
// width of its time_t.
inline Fields fields_of(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t second = seconds % 86400;
    if (second < 0) {
        second += 86400;
        --days;
    }
    const std::int64_t shifted = days + 719468;  // from 0000-03-01
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t day_of_era = shifted - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, second / 3600, second / 60 % 60, second % 60};
}

constexpr std::int64_t first_readable = -93692592000;  // -999-01-01 00:00:00
constexpr std::int64_t last_readable = 253402300799;   // 9999-12-31 23:59:59

// Year 0 to 9999, every other field any two digits: they carry over as in
// timegm.
inline Fields two_digit_fields(Choices &choose)
{
    return {choose.between(0, 9999), choose.between(0, 99), choose.between(0, 99),
            choose.between(0, 99),   choose.between(0, 99), choose.between(0, 99)};
}

// Fields of one of the kinds below.
inline Fields some_fields(Choices &choose)
{
    switch (choose.below(8)) {
    case 0:
    case 1:
    case 2: return two_digit_fields(choose);
    case 3: {
        // Within a second of the epoch or of a day either side, where -1
        // is a time and not a failure.
        static constexpr std::int64_t near_epoch[] = {-1, 0, -86400, 86399};
        return fields_of(near_epoch[choose.below(4)] + choose.between(-1, 1));
    }
    case 4:
        // Every field anywhere within what its width holds.
        return {choose.between(-999, 9999), choose.between(-9, 99), choose.between(-9, 99),
                choose.between(-9, 99),     choose.between(-9, 99), choose.between(-9, 99)};
    case 5: {
        // A date with its month and time just out of their ranges.
        Fields fields = fields_of(choose.between(first_readable, last_readable));
        fields.month = choose.between(-1, 13);
        fields.day = choose.between(-1, 33);
        fields.hour = choose.between(-2, 25);
        fields.minute = choose.between(-2, 61);
        fields.second = choose.between(-2, 61);
        return fields;
    }
    default:
        // A time of the years the reader reads.
        return fields_of(choose.between(first_readable, last_readable));
    }
}

// One to three characters of white space.
inline std::string blanks(Choices &choose)
{
    static constexpr const char *white[] = {" ", " ", "\t", "\n", "\v", "\f", "\r"};
    std::string run;
    for (std::uint32_t length = choose.below(3) + 1; length > 0; --length)
        run += choose.pick(white);
    return run;
}

// count random digits.
inline std::string digits(Choices &choose, std::uint32_t count)
{
    std::string run;
    for (; count > 0; --count)
        run += static_cast<char>('0' + choose.below(10));
    return run;
}

// value as "%0*lld" writes it at width.
inline std::string padded(long long value, int width)
{
    char text[32];
    static_cast<void>(std::snprintf(text, sizeof text, "%0*lld", width, value));
    return text;
}

// One number field: mostly zero-padded to its width, sometimes bare,
// signed, cut, lengthened, missing or after white space.
inline std::string number(Choices &choose, long long value, int width)
{
    static constexpr const char *signs[] = {"+", "-"};
    static constexpr const char *junk[] = {"", "+", "-", "x", " "};
    std::string text = choose.one_in(10) ? blanks(choose) : "";
    switch (choose.below(32)) {
    case 1: return text + std::to_string(value);
    case 2: return text + choose.pick(signs) + std::to_string(value % 10);
    case 3: return text + (value >= 0 ? "+" : "") + std::to_string(value);  // may be too wide
    case 4: return text + "0" + std::to_string(value);
    case 5: return text + digits(choose, choose.below(static_cast<std::uint32_t>(width) + 2) + 1);
    case 6: return text + choose.pick(junk);
    case 7: return text + std::to_string(choose.below(100));
    default: return text + padded(value, width);
    }
}

// The usual separator, now and then one of the others.
template <std::size_t n>
std::string separator(Choices &choose, const char *usual, const char *const (&others)[n])
{
    return choose.one_in(16) ? choose.pick(others) : usual;
}

// Mostly nothing or a point and digits; now and then another point, white
// space or a sign before the digits, very many digits, or more after them.
inline std::string fraction(Choices &choose)
{
    static constexpr const char *points[] = {",", "..", " ."};
    static constexpr const char *fronts[] = {" ", "\t", "\n",  "\v", "\f",  "\r", "+",
                                             "-", " +", "\t-", "+-", " \t", "  ", "x"};
    static constexpr const char *tails[] = {".5", "x", "-", "5"};
    if (choose.below(5) < 2)
        return "";
    std::string text = choose.one_in(25) ? choose.pick(points) : ".";
    if (choose.one_in(3))
        text += choose.pick(fronts);
    // Up to twelve digits, where the arithmetic of the fraction is exact,
    // and now and then up to forty.
    const std::uint32_t count = choose.one_in(10) ? choose.below(28) + 13 : choose.below(13);
    switch (choose.below(6)) {
    case 1: text += std::string(count, '0'); break;
    case 2: text += std::string(count, '9'); break;
    default: text += digits(choose, count);
    }
    if (choose.one_in(20))
        text += choose.pick(tails);
    return text;
}

// One character inserted, removed or replaced.
inline void edit(Choices &choose, std::string &text)
{
    static constexpr char alphabet[] = "0123456789 \t+-.:UTC\n";
    const char c = alphabet[choose.below(sizeof alphabet - 1)];
    const std::size_t at = choose.below(narrow<std::uint32_t>(text.size()) + 1);
    switch (choose.below(3)) {
    case 0: text.insert(at, 1, c); break;
    case 1:
        if (at < text.size())
            text.erase(at, 1);
        break;
    default:
        if (at < text.size())
            text[at] = c;
    }
}

}  // namespace detail

// A timestamp text for the reader, as the choices make it: five times in
// eight the text of its fields as written, mostly fields of any two digits,
// else mutated.
inline std::string timestamp_text(Choices &choose)
{
    using namespace detail;
    if (choose.below(8) < 5) {
        static constexpr const char *fractions[] = {"", "", "", ".5", ".250", ".0000001"};
        const Fields f = choose.below(8) < 7 ? two_digit_fields(choose) : some_fields(choose);
        return padded(f.year, 4) + "-" + padded(f.month, 2) + "-" + padded(f.day, 2) + " " +
               padded(f.hour, 2) + ":" + padded(f.minute, 2) + ":" + padded(f.second, 2) +
               choose.pick(fractions) + " UTC";
    }
    const Fields f = some_fields(choose);
    static constexpr const char *dashes[] = {"", " -", "/", "--", ":"};
    static constexpr const char *middles[] = {"", "\t", "  ", "\n", " \t ", "T", "x"};
    static constexpr const char *colons[] = {"", " :", ".", "::", "-"};
    static constexpr const char *suffixes[] = {"",       "UTC",  "  UTC", "\tUTC", " UTC ",
                                               " UTC\n", " utc", " GMT",  " UTCX", " UT"};
    std::string text = choose.one_in(12) ? blanks(choose) : "";
    text += number(choose, f.year, 4);
    text += separator(choose, "-", dashes);
    text += number(choose, f.month, 2);
    text += separator(choose, "-", dashes);
    text += number(choose, f.day, 2);
    text += choose.one_in(6) ? choose.pick(middles) : " ";
    text += number(choose, f.hour, 2);
    text += separator(choose, ":", colons);
    text += number(choose, f.minute, 2);
    text += separator(choose, ":", colons);
    text += number(choose, f.second, 2);
    text += fraction(choose);
    text += choose.one_in(8) ? choose.pick(suffixes) : " UTC";
    if (choose.one_in(5)) {
        for (std::uint32_t edits = choose.below(3) + 1; edits > 0; --edits)
            edit(choose, text);
    }
    return text;
}

}  // namespace qvtest
