// qvjson.hpp: the owning handle, the wrappers of every converter and the
// timestamp readers that tell a failure apart from a time.
#include "qvjson.hpp"

#include "kinds.h"
#include "qvbase.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using qvjson::json_ptr;

json_ptr string_value(const char *text)
{
    return json_ptr(json_string(text));
}

/* ---- Owning handle ----------------------------------------------------------- */

TEST(CppHandle, ReleasesTheOneReferenceItOwns)
{
    json_t *const value = json_string("shared");
    ASSERT_NE(value, nullptr);
    {
        const json_ptr owner(json_incref(value));
        EXPECT_EQ(value->refcount, 2U);
    }
    EXPECT_EQ(value->refcount, 1U);

    json_ptr moved(json_incref(value));
    json_ptr target = std::move(moved);
    EXPECT_EQ(value->refcount, 2U);
    target.reset();
    EXPECT_EQ(value->refcount, 1U);
    json_decref(value);

    static_assert(!std::is_copy_constructible_v<json_ptr>, "one owner per reference");
}

TEST(CppHandle, ForwardWrappersHandOverTheNewReference)
{
    json_t *const record = json_object();
    ASSERT_NE(record, nullptr);
    json_ptr state = qvjson::job_state(1);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->refcount, 1U);
    json_t *const raw = state.get();
    ASSERT_EQ(json_object_set_new(record, "job_state", state.release()), 0);
    EXPECT_EQ(json_object_get(record, "job_state"), raw);
    EXPECT_EQ(raw->refcount, 1U);
    json_decref(record);
}

TEST(CppHandle, TextIsEmptyForAnythingButAString)
{
    const json_ptr name = qvjson::job_type(2);
    EXPECT_EQ(qvjson::text(name.get()), std::optional<std::string_view>("Restore"));
    const json_ptr number(json_integer(2));
    EXPECT_EQ(qvjson::text(number.get()), std::nullopt);
    EXPECT_EQ(qvjson::text(nullptr), std::nullopt);
    const json_ptr empty(json_string(""));
    EXPECT_EQ(qvjson::text(empty.get()), std::optional<std::string_view>(""));
}

/* ---- Code converters ------------------------------------------------------------- */

struct Wrappers {
    const char *kind;
    json_ptr (*forward)(int) noexcept;
    int (*reverse)(const json_t *) noexcept;
};

const Wrappers wrappers[] = {
    {"policy_type", qvjson::policy_type, qvjson::policy_type_value},
    {"schedule_type", qvjson::schedule_type, qvjson::schedule_type_value},
    {"job_type", qvjson::job_type, qvjson::job_type_value},
    {"job_subtype", qvjson::job_subtype, qvjson::job_subtype_value},
    {"job_datamovement", qvjson::job_datamovement, qvjson::job_datamovement_value},
    {"job_transport", qvjson::job_transport, qvjson::job_transport_value},
    {"host_type", qvjson::host_type, qvjson::host_type_value},
    {"machine_type", qvjson::machine_type, qvjson::machine_type_value},
    {"job_state", qvjson::job_state, qvjson::job_state_value},
    {"job_operation", qvjson::job_operation, qvjson::job_operation_value},
    {"retry_reason", qvjson::retry_reason, qvjson::retry_reason_value},
};

const Wrappers *wrappers_of(const std::string &kind)
{
    for (const Wrappers &entry : wrappers) {
        if (kind == entry.kind)
            return &entry;
    }
    return nullptr;
}

// Each wrapper pair converts as its kind documents: the names of its own
// table and reserved codes, the unknown-value forms, the kind's fallback.
TEST(CppConverters, EachWrapperPairConvertsItsOwnKind)
{
    for (const qvtest::Kind &kind : qvtest::all_kinds()) {
        SCOPED_TRACE(kind.name);
        const Wrappers *const pair = wrappers_of(kind.name);
        ASSERT_NE(pair, nullptr);
        std::vector<int> codes = {INT_MIN, INT_MAX};
        for (int code = -6; code < static_cast<int>(kind.slots.size()) + 2; ++code)
            codes.push_back(code);
        for (const int code : codes) {
            const json_ptr json = pair->forward(code);
            ASSERT_TRUE(json);
            EXPECT_EQ(qvjson::text(json.get()),
                      std::optional<std::string_view>(qvtest::forward_text(kind, code)))
                << code;
            EXPECT_EQ(pair->reverse(json.get()), code);
        }
        EXPECT_EQ(pair->reverse(nullptr), kind.fallback);
        EXPECT_EQ(pair->reverse(string_value("no such name").get()), kind.fallback);
    }
}

TEST(CppConverters, StatusGivesTheMessageOrTheUnknownValueForm)
{
    EXPECT_EQ(qvjson::text(qvjson::ec_status(0).get()),
              std::optional<std::string_view>(getECmsg(0)));
    EXPECT_EQ(qvjson::text(qvjson::ec_status(-1).get()),
              std::optional<std::string_view>("UnknownValue -1"));
}

/* ---- Times --------------------------------------------------------------------- */

std::optional<std::string> text_of(const json_ptr &json)
{
    const std::optional<std::string_view> text = qvjson::text(json.get());
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

TEST(CppTimes, TimestampWritesAtThePrecisionGiven)
{
    const struct timeval start = {1370088000, 250000};
    EXPECT_EQ(text_of(qvjson::timestamp(start)), "2013-06-01 12:00:00 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(start, 3)), "2013-06-01 12:00:00.250 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(start, 9)), "2013-06-01 12:00:00.250000 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(std::time_t{1000000000})), "2001-09-09 01:46:40 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(std::time_t{-1})), "1969-12-31 23:59:59 UTC");

    // No text: an empty handle.
    const struct timeval beyond_a_second = {0, 1000000};
    EXPECT_FALSE(qvjson::timestamp(beyond_a_second));
    const struct timeval negative = {0, -1};
    EXPECT_FALSE(qvjson::timestamp(negative, 3));
}

bool same(const std::optional<struct timeval> &tv, time_t seconds, long microseconds)
{
    return tv && tv->tv_sec == seconds && tv->tv_usec == microseconds;
}

TEST(CppTimes, ReadersTellAFailureApartFromTheSecondBeforeTheEpoch)
{
    const json_ptr last_second = string_value("1969-12-31 23:59:59 UTC");
    EXPECT_TRUE(same(qvjson::timestamp_value(last_second.get()), -1, 0));
    EXPECT_EQ(qvjson::timestamp_seconds(last_second.get()), std::optional<std::time_t>(-1));

    const json_ptr fraction = string_value("2013-06-01 12:00:00.1234567 UTC");
    EXPECT_TRUE(same(qvjson::timestamp_value(fraction.get()), 1370088000, 123456));
    EXPECT_EQ(qvjson::timestamp_seconds(fraction.get()), std::optional<std::time_t>(1370088000));

    std::vector<json_ptr> unreadable;
    unreadable.emplace_back(nullptr);
    unreadable.emplace_back(json_integer(0));
    for (const char *text : {"yesterday", "2013-06-01 12:00:00", "10000-01-01 00:00:00 UTC"})
        unreadable.push_back(string_value(text));
    for (const json_ptr &json : unreadable) {
        EXPECT_FALSE(qvjson::timestamp_value(json.get()).has_value());
        EXPECT_EQ(qvjson::timestamp_seconds(json.get()), std::nullopt);
    }
}

}  // namespace
