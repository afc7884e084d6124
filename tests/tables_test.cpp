// Every slot of every name table, both directions.
#include "kinds.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

using qvtest::forward_text;
using qvtest::Kind;
using qvtest::plain_kinds;
using qvtest::reserved_kinds;
using qvtest::string_value;
using qvtest::take_text;
using qvtest::unknown_form;

// Checks name tables in both directions, from code to text with kind.forward and from text to code
// with kind.reverse. The TEST_P bodies run once for each Kind that plain_kinds() and
// reserved_kinds() supply, and read it through GetParam(). take_text releases the string forward
// returns, while string_value's temporary keeps the one lent to reverse alive until the call has
// returned. A last test without a parameter compares fixed texts across kinds.
class Tables : public testing::TestWithParam<Kind> {};

TEST_P(Tables, EveryCodeGivesItsNameOrItsUnknownValueForm)
{
    const Kind &kind = GetParam();
    const int count = static_cast<int>(kind.slots.size());
    // Runs past both ends of the table: with 3 slots, the codes are -6 to 3.
    for (int code = -6; code <= count; ++code)
        EXPECT_EQ(take_text(kind.forward(code)), forward_text(kind, code)) << code;
    // These two expectations bypass forward_text, so they hold the unknown form at count, one past
    // the last slot, whatever that helper decides.
    EXPECT_EQ(take_text(kind.forward(count)), unknown_form(count));
    EXPECT_EQ(take_text(kind.forward(-5)), unknown_form(-5));
}

TEST_P(Tables, EveryReservedNameGivesItsCode)
{
    const Kind &kind = GetParam();
    for (const auto &entry : kind.reserved)
        EXPECT_EQ(kind.reverse(string_value(entry.name).get()), entry.code) << entry.name;
}

TEST_P(Tables, EveryNameGivesItsCode)
{
    const Kind &kind = GetParam();
    for (std::size_t i = 0; i < kind.slots.size(); ++i) {
        // An empty slot is a null pointer, from which no std::string may be built.
        if (kind.slots[i] != nullptr) {
            EXPECT_EQ(kind.reverse(string_value(kind.slots[i]).get()), static_cast<int>(i))
                << kind.slots[i];
        }
    }
}

TEST_P(Tables, NamesMatchOnlyExactly)
{
    const Kind &kind = GetParam();
    std::vector<const char *> names = kind.slots;
    for (const auto &entry : kind.reserved)
        names.push_back(entry.name);
    for (const char *name : names) {
        // An empty name would make substr(1) below throw std::out_of_range.
        if (name == nullptr || name[0] == '\0')
            continue;
        std::string lower(name), upper(name);
        // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string &variant :
             {lower, upper, std::string(name) + " ", " " + std::string(name),
              std::string(name).substr(1), std::string(name) + "x"}) {
            // A name such as "NDMP" equals its own upper-case variant and rightly matches.
            if (variant == name)
                continue;
            // Holds only while no variant spells another name of the same kind; "Done" and "DONE"
            // in one table would fail here.
            EXPECT_EQ(kind.reverse(string_value(variant).get()), kind.fallback)
                << kind.name << ": \"" << variant << '"';
        }
    }
}

// GoogleTest puts this in the test's name, so it must be unique within a suite and hold only
// letters, digits and underscores.
std::string kind_name(const testing::TestParamInfo<Kind> &param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Plain, Tables, testing::ValuesIn(plain_kinds()), kind_name);
INSTANTIATE_TEST_SUITE_P(Reserved, Tables, testing::ValuesIn(reserved_kinds()), kind_name);

// Texts that stand in several tables, with the code each kind gives them.
TEST(Tables, EachKindReadsOnlyItsOwnNames)
{
    struct Case {
        int (*reverse)(const json_t *);
        const char *text;
        int code;
    };
    // -1 is not a failure everywhere: json_job_operation_value gives it for "Undefined" and -2 for
    // the unmatched "ENDED".
    const Case cases[] = {
        {json_host_type_value, "NetWare", -1},
        {json_policy_type_value, "NetWare", 10},
        {json_host_type_value, "Netware", 15},
        {json_job_datamovement_value, "Standard", 0},
        {json_policy_type_value, "Standard", 0},
        {json_job_transport_value, "Standard", -1},
        {json_job_type_value, "Snapshot", 28},
        {json_job_datamovement_value, "Snapshot", 5},
        {json_job_type_value, "Generic", 19},
        {json_policy_type_value, "Generic", 36},
        {json_machine_type_value, "NDMP", 2},
        {json_policy_type_value, "NDMP", 19},
        {json_job_type_value, "Vault", 7},
        {json_policy_type_value, "Vault", 30},
        {json_policy_type_value, "Unknown Class Type", 43},
        {json_schedule_type_value, "UNUSED3", 6},
        {json_schedule_type_value, "UNUSED1", 8},
        {json_job_operation_value, "DONE", 9},
        {json_job_operation_value, "ENDED", -2},
        {json_job_state_value, "Done", 3},
        {json_job_state_value, "DONE", -1},
        {json_job_operation_value, "Undefined", -1},
        {json_retry_reason_value, "", 0},
        {json_retry_reason_value, "Clear", -1},
        {json_retry_reason_value, "clear", 0},
        {json_retry_reason_value, "UNKNOWN", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.reverse(string_value(c.text).get()), c.code) << c.text;
}

}  // namespace
