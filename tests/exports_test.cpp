// SPDX-License-Identifier: MIT
// The exported name arrays, read as data, against the names of tests/data:
// <array>.tsv for the three lists, and policy_type.tsv for the class-type
// array, which is the policy types' table.
#include "kind_model.h"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

namespace {

using qvtest::read_table;
using qvtest::string_value;

// Each of the count elements is the text of its index in the table, which
// holds exactly those.
void expect_array(const char *name, const char *const *array, std::size_t count,
                  const std::map<int, std::string> &table)
{
    EXPECT_EQ(table.size(), count) << name;
    for (std::size_t i = 0; i < count; ++i) {
        const auto expected = table.find(static_cast<int>(i));
        ASSERT_NE(expected, table.end()) << name << '[' << i << ']';
        ASSERT_NE(array[i], nullptr) << name << '[' << i << ']';
        EXPECT_EQ(array[i], expected->second) << name << '[' << i << ']';
    }
}

TEST(ExportedArrays, TheListsHoldTheirNamesInOrder)
{
    expect_array("qvjson_CTScstractive", qvjson_CTScstractive, QVJSON_CTSCSTRACTIVE_COUNT,
                 read_table("arrays/qvjson_CTScstractive"));
    expect_array("SLTcstr", SLTcstr, QVJSON_SLTCSTR_COUNT, read_table("arrays/SLTcstr"));
    expect_array("CLTcstr", CLTcstr, QVJSON_CLTCSTR_COUNT, read_table("arrays/CLTcstr"));
}

// The class types by code, then one null element.
TEST(ExportedArrays, TheClassTypesAreThePolicyTypesNamesAndANull)
{
    const std::map<int, std::string> policy_types = read_table("policy_type");
    expect_array("qvjson_CTScstra", qvjson_CTScstra, QVJSON_CTSCSTRA_COUNT - 1, policy_types);
    EXPECT_EQ(qvjson_CTScstra[QVJSON_CTSCSTRA_COUNT - 1], nullptr);
}

// Each active class type is spelled as its class type, in an order of its
// own: the policy-type converter finds it, at a code other than its index.
TEST(ExportedArrays, EveryActiveClassTypeIsAClassType)
{
    bool order_of_its_own = false;
    for (std::size_t i = 0; i < QVJSON_CTSCSTRACTIVE_COUNT; ++i) {
        const char *name = qvjson_CTScstractive[i];
        const int code = json_policy_type_value(string_value(name).get());
        ASSERT_GE(code, 0) << name;
        ASSERT_LT(code, QVJSON_CTSCSTRA_COUNT - 1) << name;
        EXPECT_STREQ(qvjson_CTScstra[code], name);
        order_of_its_own = order_of_its_own || code != static_cast<int>(i);
    }
    EXPECT_TRUE(order_of_its_own);
}

}  // namespace
