// SPDX-License-Identifier: MIT
// The tool's times: its results under time zones with leap seconds and
// other locales, the years it writes that do not read back, and the
// precision of parse-time.
#include "tool_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using qvtest::Case;
using qvtest::expect_runs;
using qvtest::qvjson;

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
        // it still converted.
        {{"time", "67767976233532799", "67767976233532800", "1"},
         "2147483647-12-31 23:59:59 UTC\n\n1970-01-01 00:00:01 UTC\n",
         {"\"67767976233532800\" has no timestamp text: its year lies outside the calendar's "
          "range"},
         1},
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

}  // namespace
