// SPDX-License-Identifier: MIT
// The interface is written in three places that must agree: qvjson.h
// documents it, qvjson_kinds.h lists the kinds the library defines
// converters for, with their nodes, and qvjson.map exports it.  The
// header's converter pairs and readers are the registry's kinds, in its
// order, the version script's nodes together export exactly what the header
// declares, and each function of a kind in the node that the registry
// gives it.
#include "qvjson_kinds.h"

#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qvtest::read_file;

std::vector<std::string> registry_stems()
{
#define QVJSON_STEM(stem, fallback) #stem,
    return {QVJSON_KIND_LIST(QVJSON_STEM)};
#undef QVJSON_STEM
}

// The form of 1.0, X(stem, table, reserved, fallback), lists the same kinds
// with the same fallbacks.
TEST(Interface, TheRegistryOfTheFirstReleaseStillExpandsToTheSameKinds)
{
#define QVJSON_OLD(stem, table, reserved, fallback) {#stem, fallback},
#define QVJSON_NEW(stem, fallback) {#stem, fallback},
    const std::vector<std::pair<std::string, int>> old = {QVJSON_KINDS(QVJSON_OLD)};
    const std::vector<std::pair<std::string, int>> now = {QVJSON_KIND_LIST(QVJSON_NEW)};
#undef QVJSON_OLD
#undef QVJSON_NEW
    EXPECT_EQ(old, now);
}

// Every match of the pattern's first group in text, in order.
std::vector<std::string> all_matches(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1]);
    return found;
}

std::string joined(const std::vector<std::string> &stems)
{
    std::string text;
    for (const std::string &stem : stems)
        text += (text.empty() ? "" : ", ") + stem;
    return text;
}

// What to do where the header's declarations of one function of the
// kinds, json_<stem><suffix>, are not the registry's kinds in its order.
std::string declaration_advice(const std::vector<std::string> &declared, const std::string &suffix)
{
    const std::vector<std::string> registry = registry_stems();
    std::ostringstream advice;
    for (const std::string &stem : registry) {
        if (std::find(declared.begin(), declared.end(), stem) == declared.end()) {
            advice << "qvjson.h: declare json_" << stem << suffix
                   << " in the section of its family\n";
        }
    }
    for (const std::string &stem : declared) {
        if (std::find(registry.begin(), registry.end(), stem) == registry.end()) {
            advice << "qvjson_kinds.h: json_" << stem << suffix
                   << " is declared in qvjson.h, but the registry has no row for " << stem << "\n";
        }
    }
    if (advice.tellp() == 0) {
        advice << "qvjson.h declares json_<stem>" << suffix << " in the order " << joined(declared)
               << ", and qvjson_kinds.h lists the kinds as " << joined(registry)
               << ": the registry lists the kinds in the order of the header, family by family; "
                  "put the kind's row in QVJSON_KIND_ROWS where its declarations stand in "
                  "qvjson.h\n";
    }
    return advice.str();
}

TEST(Interface, TheHeaderDeclaresTheConvertersOfEveryKindOfTheRegistryInItsOrder)
{
    const std::string header = read_file(QVJSON_HEADER);
    const std::vector<std::pair<std::string, std::string>> families = {
        {"_value", R"(QVJSON_API int json_(\w+)_value\(const json_t \*json\);)"},
        {"_parse",
         R"(QVJSON_API int json_(\w+)_parse\(const json_t \*json, int \*code\) QVJSON_WARN_UNUSED;)"},
        {"_names", R"(QVJSON_API const qvjson_name \*json_(\w+)_names\(size_t \*count\);)"},
    };
    for (const auto &[suffix, pattern] : families) {
        const std::vector<std::string> declared = all_matches(header, pattern);
        EXPECT_EQ(declared, registry_stems()) << declaration_advice(declared, suffix);
    }
    // json_ec_status is the one forward converter of a code without a reverse twin.
    std::vector<std::string> forward =
        all_matches(header, R"(QVJSON_API json_t \*json_(\w+)\(int \w+\) QVJSON_WARN_UNUSED;)");
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(forward.back(), "ec_status");
    forward.pop_back();
    EXPECT_EQ(forward, registry_stems()) << declaration_advice(forward, "");
}

TEST(Interface, TheVersionScriptExportsWhatTheHeaderDeclares)
{
    const std::string header = read_file(QVJSON_HEADER);
    const std::string version_script = read_file(QVJSON_VERSION_SCRIPT);
    const std::vector<std::string> declared_list =
        all_matches(header, R"(\nQVJSON_API [^;(\n]*?\b(\w+)(?:\(|\[))");
    const std::set<std::string> declared(declared_list.begin(), declared_list.end());
    // The global names of every node: NODE { global: ...; local: *; } PARENT;
    std::vector<std::string> exported_list;
    for (const std::string &node : all_matches(version_script, R"([\w.]+\s*\{([^}]*)\})")) {
        const std::size_t global = node.find("global:");
        ASSERT_NE(global, std::string::npos) << "a node without global names";
        const std::string names = node.substr(global + 7, node.find("local:") - global - 7);
        for (const std::string &name : all_matches(names, R"(\s*(\w+);)"))
            exported_list.push_back(name);
    }
    const std::set<std::string> exported(exported_list.begin(), exported_list.end());
    EXPECT_EQ(declared_list.size(), declared.size()) << "a name declared twice";
    EXPECT_EQ(exported_list.size(), exported.size()) << "a name exported twice";
    EXPECT_EQ(declared, exported);
}

// Each exported name with its node, from every node of the version script:
// NODE { global: ...; local: *; } PARENT;
std::map<std::string, std::string> exported_nodes(const std::string &version_script)
{
    std::map<std::string, std::string> nodes;
    const std::regex node_re(R"((\w[\w.]*)\s*\{([^}]*)\})");
    for (auto it = std::sregex_iterator(version_script.begin(), version_script.end(), node_re);
         it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2];
        const std::size_t global = body.find("global:");
        if (global == std::string::npos)
            continue;
        const std::string names = body.substr(global + 7, body.find("local:") - global - 7);
        for (const std::string &name : all_matches(names, R"(\s*(\w+);)"))
            nodes.emplace(name, (*it)[1]);
    }
    return nodes;
}

// "1.10" after "1.9": versions compared number by number.
bool version_less(const std::string &left, const std::string &right)
{
    std::istringstream l(left);
    std::istringstream r(right);
    int a = 0;
    int b = 0;
    char dot = 0;
    while (true) {
        const bool has_l = static_cast<bool>(l >> a);
        const bool has_r = static_cast<bool>(r >> b);
        if (!has_l || !has_r)
            return !has_l && has_r;
        if (a != b)
            return a < b;
        l >> dot;
        r >> dot;
    }
}

TEST(Interface, EachFunctionOfAKindIsInTheNodeTheRegistryGivesIt)
{
    struct Family {
        std::string family;
        std::string suffix;
        std::string node;
    };
#define QVJSON_FAMILY(family, suffix, node) {#family, #suffix, #node},
    const std::vector<Family> families = {QVJSON_KIND_FAMILIES(QVJSON_FAMILY)};
#undef QVJSON_FAMILY
#define QVJSON_NODE(stem, fallback, node) {#stem, #node},
    const std::vector<std::pair<std::string, std::string>> kinds = {QVJSON_KIND_NODES(QVJSON_NODE)};
#undef QVJSON_NODE
    ASSERT_FALSE(families.empty());
    const std::map<std::string, std::string> exported =
        exported_nodes(read_file(QVJSON_VERSION_SCRIPT));
    for (const auto &[stem, kind_node] : kinds) {
        for (const Family &family : families) {
            const std::string name = "json_" + stem + family.suffix;
            const std::string node =
                "QVJSON_" + (version_less(kind_node, family.node) ? family.node : kind_node);
            const auto found = exported.find(name);
            if (found == exported.end()) {
                ADD_FAILURE() << "qvjson.map: export " << name << " in the node " << node;
            } else {
                EXPECT_EQ(found->second, node)
                    << "qvjson.map exports " << name << " in " << found->second
                    << "; the registry gives the kind " << stem << " the node " << kind_node
                    << " and the family " << family.family << " " << family.node
                    << ": mend qvjson.map, or the kind's row in qvjson_kinds.h";
            }
        }
    }
}

// qvjson.h says where each family of the kinds' functions came, in the
// heading of its paragraph: "(since 1.1, version node QVJSON_1.1)." and
// the paragraph's first line "json_<kind>_parse(...": the registry's node.
TEST(Interface, TheHeaderGivesEachFamilyOfTheKindsFunctionsItsNodeInTheRegistry)
{
    const std::string header = read_file(QVJSON_HEADER);
#define QVJSON_FAMILY(family, suffix, node) {#family, #suffix, #node},
    const std::vector<std::vector<std::string>> families = {QVJSON_KIND_FAMILIES(QVJSON_FAMILY)};
#undef QVJSON_FAMILY
    for (const std::vector<std::string> &family : families) {
        const std::string &suffix = family[1];
        const std::string &node = family[2];
        if (node == "1.0")
            continue;  // the first release's: no heading says so
        const std::vector<std::string> said = all_matches(
            header, R"(\(since ([0-9.]+), version node QVJSON_[0-9.]+\)\.\n \* json_<kind>)" +
                        suffix + R"(\()");
        const std::vector<std::string> nodes = all_matches(
            header, R"(\(since [0-9.]+, version node QVJSON_([0-9.]+)\)\.\n \* json_<kind>)" +
                        suffix + R"(\()");
        EXPECT_EQ(said, std::vector<std::string>{node})
            << "qvjson.h: the paragraph of json_<kind>" << suffix << " says it came with "
            << joined(said) << "; qvjson_kinds.h gives the family " << family[0] << " the node "
            << node;
        EXPECT_EQ(nodes, std::vector<std::string>{node})
            << "qvjson.h: the paragraph of json_<kind>" << suffix << " names the node QVJSON_"
            << joined(nodes) << "; qvjson_kinds.h gives " << node;
    }
}

}  // namespace
