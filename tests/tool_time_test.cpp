// SPDX-License-Identifier: MIT
// The tool's times: its results under time zones with leap seconds and
// other locales, the years it writes that do not read back, and the
// precision of parse-time.
#include "files.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Case = qvtest::ToolCase;
using qvtest::expect_runs;
using qvtest::lines_of;
using qvtest::qvjson;
using qvtest::time_t_holds;
using qvtest::where_time_t_holds;

// An environment variable set for the life of the object, then restored.
class ScopedVariable {
  public:
    ScopedVariable(const char *name, const char *value) : name_(name)
    {
        if (const char *const old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }

  private:
    void set(const char *value)
    {
        if (value != nullptr) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
        tzset();
    }
    const char *name_;
    std::optional<std::string> old_;
};

// Whether the C library counts leap seconds under the zone: 78796800 is
// 1972-07-01 00:00:00 UTC, which a zone with leap seconds calls
// 1972-06-30 23:59:60.
bool has_leap_seconds(const char *zone)
{
    const ScopedVariable tz("TZ", zone);
    const std::time_t first_leap = 78796800;
    struct tm fields {};
    return gmtime_r(&first_leap, &fields) != nullptr && fields.tm_sec == 60;
}

// The calendar of the tool is the library's, which reads no environment:
// under a zone with leap seconds, in the zone's name or path form, and in
// another locale, every result is that of UTC without them.
TEST(ToolTime, ResultsDependNeitherOnTheTimeZoneNorOnTheLocale)
{
    const std::vector<Case> cases = {
        {{"parse-time", "--strict", "2013-06-01 12:00:00 UTC", "2016-12-31 23:59:59.5 UTC"},
         "1370088000.000000\n1483228799.500000\n",
         {},
         0},
        // Second 60 is carried into the next minute, with a warning; a
        // second that a zone with leap seconds knows is no exception.
        {{"parse-time", "1972-06-30 23:59:60 UTC", "2016-12-31 23:59:60 UTC"},
         "78796800.000000\n1483228800.000000\n",
         {"\"1972-06-30 23:59:60 UTC\" says 1972-06-30 23:59:60, where the second 60 lies "
          "outside 0 to 59 (the calendar has no leap seconds); the reader carries it over into "
          "1972-07-01 00:00:00 UTC",
          "carries it over into 2017-01-01 00:00:00 UTC"},
         0},
        {{"parse-time", "--strict", "1972-06-30 23:59:60 UTC"},
         "\n",
         {"(refused with --strict)"},
         1},
        {{"parse-time", "--json", "2013-02-30 00:00:00 UTC"},
         "{\"tv_sec\":1362182400,\"tv_usec\":0}\n",
         {"the day 30 lies outside February 2013 (1 to 28); the reader carries it over into "
          "2013-03-02 00:00:00 UTC"},
         0},
        {{"time", "78796800", "1483228800", "-1", "1370088000.25"},
         "1972-07-01 00:00:00 UTC\n2017-01-01 00:00:00 UTC\n1969-12-31 23:59:59 UTC\n"
         "2013-06-01 12:00:00.25 UTC\n",
         {},
         0},
        // The last time with a text, the first without, and the value after
        // it still converted; where time_t has 32 bits, the first beyond it.
        where_time_t_holds(67767976233532799,
                           {{"time", "67767976233532799", "67767976233532800", "1"},
                            "2147483647-12-31 23:59:59 UTC\n\n1970-01-01 00:00:01 UTC\n",
                            {"\"67767976233532800\" has no timestamp text: its year lies outside "
                             "the calendar's range"},
                            1},
                           {{"time", "2147483647", "2147483648", "1"},
                            "2038-01-19 03:14:07 UTC\n\n1970-01-01 00:00:01 UTC\n",
                            {"\"2147483648\" is outside the range of time_t"},
                            1}),
        {{"demo"},
         "{\n  \"job_type\": \"Backup\",\n  \"job_state\": \"Active\",\n"
         "  \"start_time\": \"2013-06-01 12:00:00.250 UTC\"\n}\n"
         "job_type   = 0\njob_state  = 1\nstart_time = 1370088000.250000\n",
         {},
         0},
    };

    const auto expect_under = [&cases](const std::string &environment) {
        SCOPED_TRACE(environment);
        expect_runs(cases);
    };
    {
        const ScopedVariable tz("TZ", nullptr);
        expect_under("TZ unset");
    }
    for (const char *zone : {"right/UTC", "right/America/New_York", ":right/Asia/Tokyo",
                             "/usr/share/zoneinfo/right/UTC"}) {
        if (!has_leap_seconds(zone)) {
            const std::string why = std::string("TZ=") + zone +
                                    ": no zone with leap seconds (tzdata, or tzdata-legacy)";
            if (std::getenv("CI") != nullptr)
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        const ScopedVariable tz("TZ", zone);
        expect_under(std::string("TZ=") + zone);
    }
    const ScopedVariable locale("LC_ALL", "C.UTF-8");
    const ScopedVariable tz("TZ", "right/Europe/Berlin");
    expect_under("LC_ALL=C.UTF-8 TZ=right/Europe/Berlin");
}

TEST(ToolTime, DigitsBeforeThePointAloneAreATime)
{
    expect_runs({
        {{"time", "1.", "5.", "+5.", "0.", "--", "-5."},
         "1970-01-01 00:00:01 UTC\n1970-01-01 00:00:05 UTC\n1970-01-01 00:00:05 UTC\n"
         "1970-01-01 00:00:00 UTC\n1969-12-31 23:59:55 UTC\n",
         {},
         0},
        {{"time", "--precision", "3", "1."}, "1970-01-01 00:00:01.000 UTC\n", {}, 0},
        {{"time", ".", "+."}, "\n\n", {"\".\" is not a time", "\"+.\" is not a time"}, 1},
    });
}

// time warns of a text exactly where parse-time does not read it back:
// around the first and the last second of the years -999 to 9999, and a
// spread far beyond them.  Where time_t has 32 bits, every time it holds
// reads back: the times are its ends, and nothing is warned of.
TEST(ToolTime, TimeWarnsOfTheTextsThatDoNotReadBack)
{
    const bool wide = time_t_holds(253402300800LL);
    std::vector<long long> times;
    for (const long long edge : {-93692592000LL, 253402300800LL, -2147483645LL, 2147483645LL}) {
        for (long long t = edge - 3; t <= edge + 2; ++t) {
            if (time_t_holds(t))
                times.push_back(t);
        }
    }
    for (long long t = -67768040609740800LL; wide && t < 67767976233532799LL;
         t += 6700000000000000LL)
        times.push_back(t);
    std::string input;
    for (const long long t : times)
        input += std::to_string(t) + "\n";

    const qvtest::Run texts = qvjson({"time"}, input);
    ASSERT_EQ(texts.status, 0) << texts.err;
    const qvtest::Run back = qvjson({"parse-time"}, texts.out);
    std::set<std::string> warned;
    std::set<std::string> unread;
    const std::regex line("line ([0-9]+): ");
    for (const auto &[err, lines] : {std::pair{texts.err, &warned}, std::pair{back.err, &unread}}) {
        for (std::sregex_iterator at(err.begin(), err.end(), line), end; at != end; ++at)
            lines->insert((*at)[1]);
    }
    EXPECT_EQ(warned, unread) << texts.err << back.err;
    if (!wide) {
        EXPECT_TRUE(warned.empty()) << texts.err;
        return;
    }
    EXPECT_FALSE(warned.empty());
    EXPECT_NE(texts.err.find("qvjson: time: line 3: warning: \"-93692592001\" gives "
                             "-1000-12-31 23:59:59 UTC, which does not read back: the reader "
                             "takes the years -999 to 9999\n"),
              std::string::npos)
        << texts.err;

    expect_runs({
        {{"time", "--json", "253402300799", "253402300800"},
         "\"9999-12-31 23:59:59 UTC\"\n\"10000-01-01 00:00:00 UTC\"\n",
         {"warning: \"253402300800\" gives 10000-01-01 00:00:00 UTC, which does not read back"},
         0},
        {{"time", "--strict", "253402300800", "1"},
         "\n1970-01-01 00:00:01 UTC\n",
         {"qvjson: time: \"253402300800\" gives 10000-01-01 00:00:00 UTC, which does not read "
          "back: the reader takes the years -999 to 9999 (refused with --strict)\n"},
         1},
    });
}

TEST(ToolTime, ParseTimePrintsTheFractionDigitsItIsToldTo)
{
    const std::vector<std::string> texts = {"2013-06-01 12:00:00 UTC", "2013-06-01 12:00:00.25 UTC",
                                            "1969-12-31 23:59:59.25 UTC",
                                            "2013-06-01 12:00:00.1234567 UTC"};
    const auto with = [&texts](std::vector<std::string> args) {
        args.insert(args.end(), texts.begin(), texts.end());
        return args;
    };
    expect_runs({
        {with({"parse-time"}),
         "1370088000.000000\n1370088000.250000\n-0.750000\n1370088000.123456\n",
         {},
         0},
        // Cut towards the past, as the writers cut a fraction: 23:59:59.25
        // is 23:59:59.2 at one digit, and -1 second at none.
        {with({"parse-time", "--precision", "0"}),
         "1370088000\n1370088000\n-1\n1370088000\n",
         {},
         0},
        {with({"parse-time", "--precision", "1"}),
         "1370088000.0\n1370088000.2\n-0.8\n1370088000.1\n",
         {},
         0},
        {with({"parse-time", "--precision", "9"}),
         "1370088000.000000\n1370088000.250000\n-0.750000\n1370088000.123456\n",
         {},
         0},
        {with({"parse-time", "--precision", "keep"}),
         "1370088000\n1370088000.25\n-0.75\n1370088000.123456\n",
         {},
         0},
        {with({"parse-time", "--json", "--precision", "1"}),
         "{\"tv_sec\":1370088000,\"tv_usec\":0}\n{\"tv_sec\":1370088000,\"tv_usec\":200000}\n"
         "{\"tv_sec\":-1,\"tv_usec\":200000}\n{\"tv_sec\":1370088000,\"tv_usec\":100000}\n",
         {},
         0},
        // A blank or a sign after the point counts as a digit, as the
        // reader counts it.
        {{"parse-time", "--precision", "keep", "2013-06-01 12:00:00. 5 UTC"},
         "1370088000.05\n",
         {},
         0},
        {{"parse-time", "--precision", "-1"}, "", {"\"-1\" is neither a number"}, 2},
    });
}

// time, then parse-time --precision keep, then time again give back the
// text: as many fraction digits as it had, before and after the epoch.
TEST(ToolTime, ParseTimeKeepingTheDigitsUndoesTime)
{
    std::string input;
    for (const char *seconds : {"1370088000", "-1", "0", "-62167219200", "253402300799",
                                "-93692591999", "2147483646", "-2147483647"}) {
        // Where time_t has 32 bits, the years 0, 9999 and -999 are beyond it.
        if (!time_t_holds(std::stoll(seconds)))
            continue;
        for (const char *fraction : {"", ".5", ".25", ".250", ".0001", ".99999", ".000000"})
            input += std::string(seconds) + fraction + "\n";
    }
    const qvtest::Run texts = qvjson({"time"}, input);
    ASSERT_EQ(texts.status, 0) << texts.err;
    const qvtest::Run seconds = qvjson({"parse-time", "--precision", "keep"}, texts.out);
    ASSERT_EQ(seconds.status, 0) << seconds.err;
    const qvtest::Run again = qvjson({"time"}, seconds.out);
    EXPECT_EQ(again.out, texts.out);
    EXPECT_EQ(again.status, 0) << again.err;
}

// Whether February of the year has a 29th, as glibc's timegm says: the
// 29th stays in February or is carried into March.
bool leap_by_timegm(int year)
{
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = 1;
    fields.tm_mday = 29;
    return timegm(&fields) != -1 && fields.tm_mon == 1;
}

// The note of a carried day names the days of February as glibc's
// calendar has them, every year the reader takes: 29 in the years of the
// rule of 4, but not of 100 unless of 400, before year 0 too.
TEST(ToolTime, CarryNotesCountTheDaysOfFebruaryAsTheCalendarDoes)
{
    // Where time_t has 32 bits, the years it holds whole.
    const int first = time_t_holds(-93692592000LL) ? -999 : 1902;
    const int last = time_t_holds(253402300799LL) ? 9999 : 2037;
    std::string twenty_ninth;
    std::string thirtieth;
    for (int year = first; year <= last; ++year) {
        char text[16];
        ASSERT_GT(std::snprintf(text, sizeof text, "%04d-02-", year), 0);
        twenty_ninth += std::string(text) + "29 00:00:00 UTC\n";
        thirtieth += std::string(text) + "30 00:00:00 UTC\n";
    }
    const qvtest::Run on_29th = qvjson({"parse-time"}, twenty_ninth);
    const qvtest::Run on_30th = qvjson({"parse-time"}, thirtieth);
    ASSERT_EQ(on_29th.status, 0) << on_29th.err;
    ASSERT_EQ(on_30th.status, 0) << on_30th.err;
    std::set<int> carried_29th;
    const std::regex note("line ([0-9]+): warning: \"(-?[0-9]+)-02-(29|30) 00:00:00 UTC\" says "
                          "[^,]*, where the day (29|30) lies outside February (-?[0-9]+) "
                          "\\(1 to (28|29)\\); the reader carries it over into [^ ]+-03-0(1|2) ");
    for (const qvtest::Run *run : {&on_29th, &on_30th}) {
        int notes = 0;
        for (const std::string &line : lines_of(run->err)) {
            std::smatch match;
            ASSERT_TRUE(std::regex_search(line, match, note)) << line;
            const int year = std::stoi(match[2]);
            SCOPED_TRACE(line);
            EXPECT_EQ(std::stoi(match[1]), year - first + 1);
            EXPECT_EQ(std::stoi(match[5]), year);
            EXPECT_EQ(match[6], leap_by_timegm(year) ? "29" : "28");
            if (match[3] == "29")
                carried_29th.insert(year);
            ++notes;
        }
        EXPECT_GT(notes, 0);
    }
    // The 29th is carried in the years without one, and only then.
    for (int year = first; year <= last; ++year)
        EXPECT_EQ(carried_29th.count(year) == 0, leap_by_timegm(year)) << year;
}

TEST(ToolTime, OnlySecond60IsNotedAsALeapSecond)
{
    expect_runs({
        {{"parse-time", "2013-06-01 23:59:61 UTC", "2013-06-01 23:59:99 UTC"},
         "1370131201.000000\n1370131239.000000\n",
         {"says 2013-06-01 23:59:61, where the second 61 lies outside 0 to 59; the reader "
          "carries it over into 2013-06-02 00:00:01 UTC\n",
          "says 2013-06-01 23:59:99, where the second 99 lies outside 0 to 59; the reader "
          "carries it over into 2013-06-02 00:00:39 UTC\n"},
         0},
        {{"parse-time", "2013-06-01 23:59:-1 UTC"},
         "1370131139.000000\n",
         {"where the second -1 lies outside 0 to 59; the reader carries it over into "
          "2013-06-01 23:58:59 UTC\n"},
         0},
    });
}

}  // namespace
