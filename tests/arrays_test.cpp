// The exported name arrays, read as data.
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

using qvtest::string_value;

TEST(ExportedArrays, HaveTheirDocumentedCounts)
{
    // These bounds are part of the arrays' declared types, so a changed length stops the build
    // before any test runs.
    static_assert(std::size(qvjson_CTScstra) == 45);
    static_assert(std::size(qvjson_CTScstractive) == 28);
    static_assert(std::size(SLTcstr) == 5);
    static_assert(std::size(CLTcstr) == 3);
    // The class type array ends in a NULL slot, while the active one ends in a real name and has
    // no terminator, so readers of the latter must go by its count.
    EXPECT_EQ(qvjson_CTScstra[QVJSON_CTSCSTRA_COUNT - 1], nullptr);
    EXPECT_STREQ(qvjson_CTScstra[43], "Unknown Class Type");
    EXPECT_STREQ(qvjson_CTScstractive[QVJSON_CTSCSTRACTIVE_COUNT - 1], "QVS-SearchServer");
    for (const char *name : qvjson_CTScstractive)
        ASSERT_NE(name, nullptr);
}

TEST(ExportedArrays, SelectionAndClientListKinds)
{
    const char *const selections[] = {"LEGACY", "WHOLE_DATABASE", "TABLESPACE", "DATAFILE", "FRA"};
    const char *const entries[] = {"HOST", "INSTANCE", "INSTANCE_GROUP"};
    // The loop covers just the expected names; an entry added to the array is caught by the size
    // assertion above.
    for (std::size_t i = 0; i < std::size(selections); ++i)
        EXPECT_STREQ(SLTcstr[i], selections[i]);
    for (std::size_t i = 0; i < std::size(entries); ++i)
        EXPECT_STREQ(CLTcstr[i], entries[i]);
}

// Each active class type is spelled as its class type, in an order of its own.
TEST(ExportedArrays, EveryActiveClassTypeIsAClassType)
{
    for (const char *name : qvjson_CTScstractive) {
        const int code = json_policy_type_value(string_value(name).get());
        // An unknown name reads as -1, so both bounds must hold before code is used as an index;
        // the upper one also excludes the final NULL slot.
        ASSERT_GE(code, 0) << name;
        ASSERT_LT(code, QVJSON_CTSCSTRA_COUNT - 1) << name;
        EXPECT_STREQ(qvjson_CTScstra[code], name);
    }
    // Slots 15, 16 and 20 give codes 26, 20 and 8, so a position in the active array is not a
    // class type code.
    EXPECT_EQ(json_policy_type_value(string_value(qvjson_CTScstractive[15]).get()),
              26);  // Teradata
    EXPECT_EQ(json_policy_type_value(string_value(qvjson_CTScstractive[16]).get()),
              20);  // Tarnwick
    EXPECT_EQ(json_policy_type_value(string_value(qvjson_CTScstractive[20]).get()), 8);
}

}  // namespace
