// The converters against the C library routines their texts are defined by
// (snprintf, strcmp, strtol, sscanf, gmtime_r, timegm), on corpora that
// take every short combination where a hand-written path could go astray:
// every int around each change in its number of digits, every name with
// each of its bytes changed, every short run of digits, signs and blanks in
// each field of a timestamp, and every sum of fields that carries over to
// the second -1.
#include "kinds.h"
#include "support.h"
#include "time_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qvtest::all_kinds;
using qvtest::Json;
using qvtest::Kind;
using qvtest::model_read;
using qvtest::model_reverse;
using qvtest::model_write;
using qvtest::ModelReading;
using qvtest::string_value;
using qvtest::take_text;

/* ---- Unknown-value form ------------------------------------------------ */

std::string printed_unknown_form(int code)
{
    char text[64];
    std::snprintf(text, sizeof text, "UnknownValue %d", code);
    return text;
}

// Every int within reach of a power of ten, of either sign, and of the ends
// of the range; then a stride through the whole range.
std::vector<int> codes_near_digit_counts()
{
    std::vector<int> codes;
    const auto add_around = [&codes](long long centre) {
        for (long long code = centre - 1000; code <= centre + 1000; ++code) {
            if (code >= INT_MIN && code <= INT_MAX)
                codes.push_back(static_cast<int>(code));
        }
    };
    add_around(0);
    for (long long power = 10; power <= 1000000000; power *= 10) {
        add_around(power);
        add_around(-power);
    }
    add_around(INT_MIN);
    add_around(INT_MAX);
    for (long long code = INT_MIN; code <= INT_MAX; code += 65521)
        codes.push_back(static_cast<int>(code));
    return codes;
}

TEST(UnknownValueFormAgainstSnprintf, EveryIntNearEachChangeOfDigitCount)
{
    // Job types name only 0 to 34; status codes without a message use the
    // same form.
    const Kind &job_type = all_kinds()[2];
    ASSERT_STREQ(job_type.name, "job_type");
    const std::vector<int> codes = codes_near_digit_counts();
    RecordProperty("codes", static_cast<int>(codes.size()));
    for (const int code : codes) {
        const std::string expected = code >= 0 && code < 35
                                         ? job_type.slots[static_cast<std::size_t>(code)]
                                         : printed_unknown_form(code);
        const Json json(json_job_type(code));
        const char *text = json_string_value(json.get());
        ASSERT_NE(text, nullptr) << code;
        ASSERT_EQ(std::string(text, json_string_length(json.get())), expected) << code;
        ASSERT_EQ(json_job_type_value(json.get()), code) << expected;
        if (code < 0 || code > 13) {
            ASSERT_EQ(take_text(json_ec_status(code)), printed_unknown_form(code)) << code;
        }
    }
}

/* ---- Reverse lookup ---------------------------------------------------- */

// Texts near every name of a kind: the name, each byte of it replaced by a
// neighbour, a blank or NUL, each byte removed, a byte added at each end,
// the name cut short, and the name followed by a NUL and more.
std::vector<std::string> texts_near_names(const Kind &kind)
{
    std::vector<std::string> names;
    for (const char *slot : kind.slots) {
        if (slot != nullptr)
            names.emplace_back(slot);
    }
    for (const auto &entry : kind.reserved)
        names.emplace_back(entry.name);

    std::vector<std::string> texts = {"", std::string(1, '\0'), "x"};
    for (const std::string &name : names) {
        texts.push_back(name);
        texts.push_back(name + std::string(1, '\0') + "tail");
        texts.push_back(" " + name);
        texts.push_back(name + " ");
        for (std::size_t i = 0; i < name.size(); ++i) {
            for (const char c : {static_cast<char>(name[i] + 1), static_cast<char>(name[i] - 1),
                                 static_cast<char>(name[i] ^ 0x20), ' ', '\0'}) {
                std::string changed = name;
                changed[i] = c;
                texts.push_back(changed);
            }
            texts.push_back(name.substr(0, i) + name.substr(i + 1));
            texts.push_back(name.substr(0, i));
        }
    }
    return texts;
}

// "UnknownValue " followed by every string of up to four characters of
// blanks, signs, digits, a letter and NUL, and by long runs of digits
// around the ends of long.
std::vector<std::string> texts_after_the_prefix()
{
    const std::string prefix = "UnknownValue ";
    static constexpr char alphabet[] = {' ', '\t', '\n', '+', '-', '0', '1', '9', 'x', '\0'};
    std::vector<std::string> rests = {""};
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = rests.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet)
                rests.push_back(rests[i] + c);
        }
        begin = end;
    }
    for (const char *digits :
         {"9223372036854775806", "9223372036854775807", "9223372036854775808",
          "9223372036854775809", "18446744073709551615", "18446744073709551616",
          "99999999999999999999999999", "2147483647", "2147483648", "4294967295", "4294967296"}) {
        for (const char *sign : {"", "+", "-", " -", "\t+"}) {
            rests.push_back(std::string(sign) + digits);
            rests.push_back(std::string(sign) + "000000000000" + digits);
            rests.push_back(std::string(sign) + digits + "0");
            rests.push_back(std::string(sign) + digits + " ");
        }
    }
    for (std::size_t length = 1; length <= 30; ++length) {
        rests.push_back(std::string(length, '9'));
        rests.push_back("-" + std::string(length, '9'));
        rests.push_back("1" + std::string(length, '0'));
        rests.push_back("-1" + std::string(length, '0'));
    }
    std::vector<std::string> texts;
    for (const std::string &rest : rests)
        texts.push_back(prefix + rest);
    return texts;
}

TEST(ReverseLookupAgainstStrcmpAndStrtol, TextsNearEveryNameOfEveryKind)
{
    const std::vector<std::string> forms = texts_after_the_prefix();
    std::size_t compared = 0;
    for (const Kind &kind : all_kinds()) {
        std::vector<std::string> texts = texts_near_names(kind);
        texts.insert(texts.end(), forms.begin(), forms.end());
        compared += texts.size();
        for (const std::string &text : texts) {
            const Json json(json_stringn(text.data(), text.size()));
            ASSERT_NE(json, nullptr);
            ASSERT_EQ(kind.reverse(json.get()), model_reverse(kind, text.c_str()))
                << kind.name << " \"" << text << "\" (" << text.size() << " bytes)";
        }
    }
    RecordProperty("texts", static_cast<int>(compared));
}

/* ---- Timestamp reader -------------------------------------------------- */

void expect_read_as_model(const std::string &text)
{
    const ModelReading model = model_read(text.c_str());
    const Json json = string_value(text);
    struct timeval tv = {12345, 678};
    const bool ok = json_timeval_value(json.get(), &tv) != nullptr;
    ASSERT_EQ(ok, model.ok) << '"' << text << '"';
    ASSERT_EQ(tv.tv_sec, model.ok ? model.seconds : 0) << '"' << text << '"';
    ASSERT_EQ(tv.tv_usec, model.ok ? model.microseconds : 0) << '"' << text << '"';
    ASSERT_EQ(json_time_t_value(json.get()), model.ok ? model.seconds : -1) << '"' << text << '"';
}

// Every string of up to max_length characters of the alphabet.
std::vector<std::string> every_string(const std::string &alphabet, std::size_t max_length)
{
    std::vector<std::string> strings = {""};
    for (std::size_t begin = 0, length = 1; length <= max_length; ++length) {
        const std::size_t end = strings.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet)
                strings.push_back(strings[i] + c);
        }
        begin = end;
    }
    return strings;
}

TEST(TimevalReaderAgainstSscanf, EveryShortRunOfDigitsSignsAndBlanksInEachField)
{
    // The text in pieces, each field with the separator before it; one
    // piece at a time is replaced by every short string of characters that
    // sscanf treats apart: digits, signs, blanks, the separators, a letter.
    const std::vector<std::string> pieces = {"2013", "-06", "-01", " 12", ":00", ":00", " UTC"};
    const std::vector<std::string> runs = every_string("09+- \t:x", 4);
    const std::vector<std::string> years = every_string("019+- ", 6);
    std::size_t texts = 0;
    for (std::size_t piece = 0; piece < pieces.size() - 1; ++piece) {
        for (const std::string &run : piece == 0 ? years : runs) {
            std::string text;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                text += i == piece ? run : pieces[i];
            expect_read_as_model(text);
            ++texts;
        }
    }
    RecordProperty("texts", static_cast<int>(texts));
}

TEST(TimevalReaderAgainstSscanf, EveryShortFractionAndSuffix)
{
    // What follows the seconds: every short string of the characters of a
    // fraction and of the suffix, alone and before " UTC".
    const std::string stamp = "2013-06-01 12:00:00";
    std::vector<std::string> texts;
    for (const std::string &run : every_string(".05+- \tU", 5)) {
        texts.push_back(stamp + run);
        texts.push_back(stamp + run + " UTC");
    }
    for (const std::string &tail : every_string(" UTCx", 5))
        texts.push_back(stamp + ".5" + tail);
    // White space past the sixth position: the digits after it are below a
    // microsecond.
    for (std::size_t blanks = 0; blanks <= 12; ++blanks) {
        for (const char *digits : {"5", "05", "123456789", "-0", "+5", "-5"}) {
            texts.push_back(stamp + "." + std::string(blanks, ' ') + digits + " UTC");
            texts.push_back(stamp + "." + std::string(blanks, '\t') + digits + " UTC");
        }
    }
    for (const std::string &text : texts)
        expect_read_as_model(text);
    RecordProperty("texts", static_cast<int>(texts.size()));
}

TEST(TimevalReaderAgainstSscanf, UsualTextsWithAnyTwoDigitFields)
{
    // Zero-padded texts whose fields take any value of their width: months
    // 00 to 99, days 00 to 99, hours, minutes and seconds 00 to 99 carry over
    // as in timegm.
    static constexpr const char *fractions[] = {"", ".5", ".250", ".0000001"};
    std::mt19937 random(1969);
    std::uniform_int_distribution<int> year(0, 9999);
    std::uniform_int_distribution<int> two(0, 99);
    std::uniform_int_distribution<std::size_t> fraction(0, std::size(fractions) - 1);
    for (int i = 0; i < 100000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%s UTC", year(random),
                      two(random), two(random), two(random), two(random), two(random),
                      fractions[fraction(random)]);
        expect_read_as_model(text);
    }
}

TEST(TimevalReaderAgainstTimegm, EverySumOfFieldsThatComesToMinusOneIsAccepted)
{
    // For each date that fields of two characters can carry to within a few
    // days of the epoch (a month of 99 is eight years on, one of -9 a year
    // back), every hour and minute from -9 to 99 with the second that brings
    // the sum to -1, where that second fits its width too.
    std::size_t found = 0;
    for (int year = 1961; year <= 1971; ++year) {
        for (int month = -9; month <= 99; ++month) {
            for (int day = -9; day <= 99; ++day) {
                struct tm date = {};
                date.tm_year = year - 1900;
                date.tm_mon = month - 1;
                date.tm_mday = day;
                const long long midnight = timegm(&date);
                if (midnight < -400000 || midnight > 400000)
                    continue;
                for (int hour = -9; hour <= 99; ++hour) {
                    for (int minute = -9; minute <= 99; ++minute) {
                        const long long second = -1 - midnight - hour * 3600LL - minute * 60LL;
                        if (second < -9 || second > 99)
                            continue;
                        char text[64];
                        std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%lld UTC", year, month,
                                      day, hour, minute, second);
                        const Json json = string_value(text);
                        struct timeval tv = {};
                        ASSERT_EQ(json_timeval_value(json.get(), &tv), &tv) << text;
                        ASSERT_EQ(tv.tv_sec, -1) << text;
                        expect_read_as_model(text);
                        ++found;
                    }
                }
            }
        }
    }
    EXPECT_GT(found, 0U);
    RecordProperty("texts", static_cast<int>(found));
}

TEST(TimevalReaderAgainstTimegm, TheFieldsAtTheEndsOfTheirWidthsNeverFail)
{
    // Every combination of the least and the greatest value each field can
    // hold in its width: timegm takes them all.
    const int least[] = {-999, -9, -9, -9, -9, -9};
    const int greatest[] = {9999, 99, 99, 99, 99, 99};
    for (unsigned pick = 0; pick < 64; ++pick) {
        int fields[6];
        for (unsigned i = 0; i < 6; ++i)
            fields[i] = (pick >> i & 1U) != 0 ? greatest[i] : least[i];
        char text[64];
        std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d UTC", fields[0], fields[1], fields[2],
                      fields[3], fields[4], fields[5]);
        const ModelReading model = model_read(text);
        ASSERT_TRUE(model.ok) << text;
        expect_read_as_model(text);
    }
}

/* ---- Timestamp writer -------------------------------------------------- */

// The first second of year in UTC, by timegm.
time_t first_second_of(long long year)
{
    struct tm fields = {};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mday = 1;
    return timegm(&fields);
}

TEST(TimevalWriterAgainstGmtimeR, YearsOfEveryNumberOfDigitsAndBothEndsOfInt)
{
    // Times around the first second of years with one to ten digits, of
    // either sign, and around the ends of the years that fit in an int,
    // where the writer stops.
    std::vector<time_t> times;
    std::vector<long long> years = {0, 1, 1969, 1970, 9999, 10000};
    for (long long year = 1; year <= 1000000000; year *= 10) {
        for (const long long y : {year - 1, year, year + 1}) {
            years.push_back(y);
            years.push_back(-y);
        }
    }
    years.push_back(INT_MAX);
    years.push_back(INT_MIN + 1900LL);
    for (const long long year : years) {
        const time_t first = first_second_of(year);
        for (const time_t delta : {-86401L, -86400L, -1L, 0L, 1L, 86399L, 86400L})
            times.push_back(first + delta);
    }
    // The last second of year INT_MAX (not a leap year) and the one after.
    times.push_back(first_second_of(INT_MAX) + 365L * 86400 - 1);
    times.push_back(first_second_of(INT_MAX) + 365L * 86400);
    for (const time_t seconds : times) {
        struct tm fields = {};
        const bool fits =
            gmtime_r(&seconds, &fields) != nullptr && fields.tm_year <= INT_MAX - 1900;
        for (const std::size_t precision : {0U, 1U, 3U, 6U, 7U}) {
            const struct timeval tv = {seconds, 123456};
            const std::optional<std::string> text = take_text(json_timeval(&tv, precision));
            ASSERT_EQ(text.has_value(), fits) << seconds;
            if (fits) {
                ASSERT_EQ(*text, model_write(seconds, 123456, precision)) << seconds;
            }
        }
    }
}

TEST(TimevalWriterAgainstSnprintf, EveryValueOfEachPairOfFractionDigitsAtEveryPrecision)
{
    // A stride of 7 through the microsecond counts meets every value of each
    // of their three pairs of digits, many times over; precisions 0 to 7 in
    // turn.
    std::size_t precision = 0;
    for (long microseconds = 0; microseconds < 1000000; microseconds += 7) {
        const struct timeval tv = {1370088000, microseconds};
        ASSERT_EQ(take_text(json_timeval(&tv, precision)),
                  model_write(tv.tv_sec, microseconds, precision))
            << microseconds << " at " << precision;
        precision = (precision + 1) % 8;
    }
}

}  // namespace
