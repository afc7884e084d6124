// The time converters against models built from the C library's routines
// (time_model.h): the reader on a corpus of mutated timestamp texts, the
// writer on random times, and the round trip between them.
#include "qvjson.h"
#include "support.h"
#include "time_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using qvtest::Json;
using qvtest::model_read;
using qvtest::model_write;
using qvtest::ModelReading;
using qvtest::string_value;
using qvtest::take_text;

/* ---- Reader corpus ----------------------------------------------------- */

class Corpus {
  public:
    // One engine feeds every choice, so a seed repeats the same texts from run to run. How a
    // distribution maps the engine's output is left to the standard library, so another library
    // may give other texts.
    explicit Corpus(std::uint32_t seed) : random_(seed) {}

    // The changes come in layers: fields() bends single numbers and separators, then the suffix is
    // varied, and the edits fall last on the finished text, so they can hit the suffix as well.
    std::string next()
    {
        std::string text = fields();
        text += chance(4) ? pick({"UTC", "  UTC", "\tUTC", " UTC ", " UTC\n", " utc", " GMT",
                                  " UTCX", " UT", ""})
                          : " UTC";
        // Now and then a few characters changed anywhere.
        if (chance(5)) {
            const int edits = below(3) + 1;
            for (int i = 0; i < edits; ++i)
                edit(text);
        }
        return text;
    }

  private:
    std::mt19937 random_;

    // n must be at least 1, because the distribution needs a lower bound no higher than its upper
    // one.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int one_in) { return below(one_in) == 0; }

    // The list lasts no longer than the calling expression, but the pointer returned stays valid
    // because the choices are string literals. A choice listed twice is twice as likely, as the
    // plain space in blanks().
    const char *pick(std::initializer_list<const char *> choices)
    {
        return choices.begin()[below(static_cast<int>(choices.size()))];
    }

    std::string blanks()
    {
        std::string run;
        const int length = below(3) + 1;
        for (int i = 0; i < length; ++i)
            run += pick({" ", " ", "\t", "\n", "\v", "\f", "\r"});
        return run;
    }

    std::string digits(int count)
    {
        std::string run;
        for (int i = 0; i < count; ++i)
            run += static_cast<char>('0' + below(10));
        return run;
    }

    // One number field: mostly the value as written, sometimes padded,
    // unpadded, signed, cut, lengthened, preceded by white space or out of
    // its range.
    std::string number(int value, int width)
    {
        std::string prefix = chance(10) ? blanks() : "";
        // Cases 0 to 6 bend the number and the other 25 of 32 draws write it zero-padded. Over six
        // fields, about 23 texts in 100 (25/32 to the sixth power) have no bent number.
        switch (below(32)) {
        case 0: return prefix + std::to_string(value);
        // The last digit alone lets sign and digit fit a width of two: 12 gives +2. Case 2 keeps
        // the whole value, so 12 gives +12, one character too many. A negative value adds its own
        // sign, as in +-1.
        case 1: return prefix + pick({"+", "-"}) + std::to_string(value % 10);
        case 2: return prefix + pick({"+", "-"}) + std::to_string(value);
        // 6 becomes 06, which still fits a two-character field, but 12 becomes 012, which does
        // not.
        case 3: return prefix + "0" + std::to_string(value);
        case 4: return prefix + digits(below(width + 2) + 1);
        case 5: return prefix + pick({"", "+", "-", "x", " "});
        case 6: return prefix + std::to_string(below(100));
        default: {
            // The sign counts within the width, so -5 at width 4 is written -005. The longest
            // values are years such as -1002, well within the buffer.
            char text[16];
            std::snprintf(text, sizeof text, "%0*d", width, value);
            return prefix + text;
        }
        }
    }

    std::string fraction()
    {
        if (below(5) < 2)
            return "";
        std::string text = chance(25) ? pick({",", "..", " ."}) : ".";
        if (chance(3))
            text += pick(
                {" ", "\t", "\n", "\v", "\f", "\r", "+", "-", " +", "\t-", "+-", " \t", "  ", "x"});
        // Up to twelve digits, where the literal arithmetic holds, and now
        // and then up to forty.
        const int count = chance(10) ? below(28) + 13 : below(13);
        // A run of nines would carry into the next second if a reader rounded: .9999999 has to be
        // cut to 999999 microseconds.
        switch (below(6)) {
        case 0: text += std::string(static_cast<std::size_t>(count), '0'); break;
        case 1: text += std::string(static_cast<std::size_t>(count), '9'); break;
        default: text += digits(count);
        }
        if (chance(20))
            text += pick({".5", "x", "-", "5"});
        return text;
    }

    std::string fields()
    {
        // The fields of a time near the epoch, from year 0 to 9999, or of
        // a time past it, and now and then values from nowhere.
        static constexpr time_t near_epoch[] = {-1, 0, -86400, 86399};
        time_t seconds = 0;
        switch (below(4)) {
        // The shift of -1 to 1 gives both sides of each edge: 0 becomes -1, 0 or 1. The second -1
        // matters most, since timegm also returns -1 for failure.
        case 0: seconds = near_epoch[below(4)] + below(3) - 1; break;
        case 1:
            seconds = std::uniform_int_distribution<time_t>(-62167219200, 253402300799)(random_);
            break;
        case 2:
            // 31622400 is 366 days in seconds, so a thousand of them reach a little before year
            // -1000, where the year with its sign no longer fits four characters.
            seconds = std::uniform_int_distribution<time_t>(-62167219200 - 31622400L * 1000,
                                                            -62167219200)(random_);
            break;
        default: seconds = std::uniform_int_distribution<time_t>(0, 4102444800)(random_);
        }
        struct tm t = {};
        gmtime_r(&seconds, &t);
        if (chance(8)) {
            // These ranges step just outside the calendar on both sides. With the 1 added below,
            // the month is written as -1 to 13; the day runs from -1 to 33 and the hour from -2 to
            // 25.
            t.tm_mon = below(15) - 2;
            t.tm_mday = below(35) - 1;
            t.tm_hour = below(28) - 2;
            t.tm_min = below(64) - 2;
            t.tm_sec = below(64) - 2;
        }
        std::string text = chance(12) ? blanks() : "";
        text += number(t.tm_year + 1900, 4);
        text += chance(30) ? pick({"", " -", "/", "--"}) : "-";
        text += number(t.tm_mon + 1, 2);
        text += chance(30) ? pick({"", " -", "/"}) : "-";
        text += number(t.tm_mday, 2);
        // Not all of these spoil the text: white space may precede a number, and with nothing
        // between them a two-digit day ends at its width, as in 2013-06-0112:00:00. T and x match
        // nothing.
        text += chance(6) ? pick({"", "\t", "  ", "\n", " \t ", "T", "x"}) : " ";
        text += number(t.tm_hour, 2);
        text += chance(30) ? pick({"", " :", "."}) : ":";
        text += number(t.tm_min, 2);
        text += chance(30) ? pick({"", " :", "."}) : ":";
        text += number(t.tm_sec, 2);
        return text + fraction();
    }

    void edit(std::string &text)
    {
        static constexpr char alphabet[] = "0123456789 \t+-.:UTC\n";
        // The alphabet's closing NUL is left out, since one inside the text would end it early for
        // the model, which gets a C string.
        const char c = alphabet[below(sizeof alphabet - 1)];
        // This may equal the size, one past the last character. An insertion then appends, while
        // the other two cases must check, as there is no character to remove or replace.
        const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
        switch (below(3)) {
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
};

TEST(TimevalReaderModel, AgreesWithSscanfStrcmpAndTimegmOnMutatedTexts)
{
    // Several of these reach the second -1 by carrying: in 1969-12-32 -1:59:59 the day becomes
    // 1970-01-01, and -3600 + 3599 is -1.
    std::vector<std::string> texts = {
        "1969-12-31 23:59:59 UTC",    "1970-01-01 00:00:-1 UTC",    "1970-01-00 23:59:59 UTC",
        "1969-12-31 23:59:59.5 UTC",  "1969-12-32 -1:59:59 UTC",    "1970-1-1 0:0:-1 UTC",
        "1969-12-31 23:59:58 UTC",    "1969-12-31 23:59:60 UTC",    "10000-01-01 00:00:00 UTC",
        "2013-06-01 12:00:00.-0 UTC", "2013-06-01 12:00:00.-5 UTC", "2013-06-01 12:00:00. 5 UTC",
    };
    Corpus corpus(20130601);
    for (int i = 0; i < 60000; ++i)
        texts.push_back(corpus.next());

    int accepted = 0;
    int with_fraction = 0;
    int minus_one = 0;
    int beyond_literal = 0;
    for (const std::string &text : texts) {
        const ModelReading model = model_read(text.c_str());
        const Json json = string_value(text);
        // Values that no failure should leave behind: a refused text must set both members to 0,
        // and an untouched tv would show here.
        struct timeval tv = {12345, 678};
        const bool ok = json_timeval_value(json.get(), &tv) != nullptr;
        ASSERT_EQ(ok, model.ok) << '"' << text << '"';
        const time_t seconds = model.ok ? model.seconds : 0;
        const long microseconds = model.ok ? model.microseconds : 0;
        ASSERT_EQ(tv.tv_sec, seconds) << '"' << text << '"';
        ASSERT_EQ(tv.tv_usec, microseconds) << '"' << text << '"';
        // Here -1 stands for both a refused text and the second before the epoch, so only the
        // pointer from json_timeval_value tells them apart.
        ASSERT_EQ(json_time_t_value(json.get()), model.ok ? model.seconds : -1)
            << '"' << text << '"';
        accepted += model.ok ? 1 : 0;
        with_fraction += model.ok && model.microseconds != 0 ? 1 : 0;
        minus_one += model.ok && model.seconds == -1 ? 1 : 0;
        // Unlike the three counts above, this one takes in refused texts too.
        beyond_literal += model.literal ? 0 : 1;
    }
    RecordProperty("texts", static_cast<int>(texts.size()));
    RecordProperty("accepted", accepted);
    RecordProperty("accepted_with_microseconds", with_fraction);
    RecordProperty("accepted_as_minus_one", minus_one);
    RecordProperty("beyond_literal_arithmetic", beyond_literal);
}

/* ---- Writer and round trip --------------------------------------------- */

// Times from year 1 to 9999, half of them before 1970, with the edges of
// both ranges and of the second.
std::vector<struct timeval> sample_times(std::uint32_t seed, int count, time_t first, time_t last)
{
    std::mt19937_64 random(seed);
    // first must be negative and last at least 0, or these ranges would be empty.
    std::uniform_int_distribution<time_t> before(first, -1);
    std::uniform_int_distribution<time_t> after(0, last);
    std::uniform_int_distribution<long> micro(0, 999999);
    // The microseconds count forward even before 1970, so {-1, 999999} is the last microsecond
    // before the epoch. 951782400 is 2000-02-29, a leap day in a century year.
    std::vector<struct timeval> times = {{first, 0}, {last, 999999}, {-1, 999999},    {0, 0},
                                         {-1, 0},    {951782400, 1}, {first, 999999}, {last, 0}};
    for (int i = 0; i < count; ++i) {
        const time_t seconds = i % 2 == 0 ? before(random) : after(random);
        long microseconds = micro(random);
        // Every seventh time gets an edge of the second in turn: i = 0 gives 0, i = 7 gives
        // 999999, i = 14 gives 0 again.
        if (i % 7 == 0)
            microseconds = (i / 7) % 2 == 0 ? 0 : 999999;
        times.push_back({seconds, microseconds});
    }
    return times;
}

constexpr time_t year_1 = -62135596800;          // 0001-01-01 00:00:00
constexpr time_t year_9999 = 253402300799;       // 9999-12-31 23:59:59
constexpr time_t year_minus_999 = -93692592000;  // -999-01-01 00:00:00

TEST(TimevalWriterModel, AgreesWithGmtimeRAndSnprintfAtEveryPrecision)
{
    for (const struct timeval &tv : sample_times(1, 20000, year_1, year_9999)) {
        // A microsecond count has six digits, so 7 to 9 ask for more places than the time holds.
        for (std::size_t precision = 0; precision <= 9; ++precision) {
            ASSERT_EQ(take_text(json_timeval(&tv, precision)),
                      model_write(tv.tv_sec, tv.tv_usec, precision))
                << '{' << tv.tv_sec << ", " << tv.tv_usec << "} at " << precision;
        }
    }
}

// Six places keep all of tv_usec, so both members must come back unchanged; a lower precision
// could lose digits.
TEST(TimevalRoundTrip, EveryTextAtPrecisionSixReadsBackToTheSameTime)
{
    // Years -999 to 9999: all those whose year fits in four characters.
    for (const struct timeval &tv : sample_times(2, 50000, year_minus_999, year_9999)) {
        // The value must outlive the checks below, whose messages print the text it owns.
        const Json json(json_timeval(&tv, 6));
        struct timeval back = {};
        // The fixed samples include the second -1, which must come back as a time, with the
        // caller's own pointer, and not as a failure.
        ASSERT_EQ(json_timeval_value(json.get(), &back), &back) << json_string_value(json.get());
        ASSERT_EQ(back.tv_sec, tv.tv_sec) << json_string_value(json.get());
        ASSERT_EQ(back.tv_usec, tv.tv_usec) << json_string_value(json.get());
    }
}

}  // namespace
