// SPDX-License-Identifier: MIT
// The names of every release, as abi/names-<version>.tsv froze them when
// it was released: each is still written for its code, read back as it,
// and listed, reserved or not, as it was.  A code may gain a name that it
// did not have; a name never changes, moves or goes, since stored records
// hold it.
#include "files.h"
#include "kind_model.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVJSON_ABI_DIR
#  error "QVJSON_ABI_DIR must name the folder of the release baselines"
#endif

namespace {

namespace fs = std::filesystem;
using qvtest::KindModel;

// Two tests check the library against the frozen name files in QVJSON_ABI_DIR. The first compares
// the versions found in two sets of file names. The second takes each version from the same
// directory scan, matches each row of its file to a kind of the current registry, and has the row
// checked by writing, reading and listing. Mismatches come back as text and become non-fatal
// failures, so one run can report many broken rows; this string ends those messages.
const char *const policy = "a released name never changes, moves or goes, since stored records "
                           "hold it (README.md, \"ABI and versions\")";

// The releases of abi/: the versions of their files of the given form.
std::set<std::string> releases(const std::string &prefix, const std::string &suffix)
{
    std::set<std::string> versions;
    for (const auto &entry : fs::directory_iterator(QVJSON_ABI_DIR)) {
        const std::string file = entry.path().filename().string();
        // The strict comparison demands at least one character of version, so "names-.tsv" is
        // passed over, and it keeps the subtraction on the next line from wrapping below zero.
        if (file.size() > prefix.size() + suffix.size() && file.rfind(prefix, 0) == 0 &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // For "names-1.2.tsv" the size is 13, the prefix 6 and the suffix 4, so three
            // characters from index 6 give "1.2".
            versions.insert(
                file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        }
    }
    return versions;
}

// Every release has both its baseline and its names, frozen together.
TEST(ReleasedNames, EveryReleaseHasItsNamesFrozenBesideItsBaseline)
{
    const std::set<std::string> baselines = releases("libqvjson-", ".abi");
    const std::set<std::string> names = releases("names-", ".tsv");
    // Two empty sets would compare equal below, and the other test would then loop over nothing
    // and pass.
    EXPECT_FALSE(names.empty()) << QVJSON_ABI_DIR << ": no names-<version>.tsv";
    EXPECT_EQ(names, baselines)
        << QVJSON_ABI_DIR << ": each release has libqvjson-<version>.abi and names-<version>.tsv, "
        << "both written by scripts/abi --release";
}

// The result points into the caller's vector, so it holds only while that vector lives unchanged;
// null means that no kind has the stem.
const KindModel *kind_of(const std::vector<KindModel> &kinds, const std::string &stem)
{
    for (const KindModel &kind : kinds) {
        if (stem == kind.name)
            return &kind;
    }
    return nullptr;
}

// What is wrong with one frozen name in today's library; empty for nothing.
std::string check_name(const KindModel &kind, int code, bool reserved, const std::string &name)
{
    std::ostringstream problems;
    const std::optional<std::string> written = qvtest::take_text(kind.forward(code));
    // An empty optional differs from every string, so a NULL from the converter counts as a
    // mismatch too.
    if (written != name) {
        problems << " the library writes " << code << " as \"" << written.value_or("(NULL)")
                 << "\";";
    }
    const qvjson::json_ptr text(json_string(name.c_str()));
    // Parsing is used rather than the reverse converter, which answers an unknown text with the
    // fallback: a lost name whose code is the fallback would still seem to be read correctly.
    const std::optional<int> read = qvtest::parse_result(kind, text.get());
    if (read != code) {
        problems << " the library reads \"" << name << "\" as "
                 << (read ? std::to_string(*read) : "no code") << ";";
    }
    std::size_t count = 0;
    const qvjson_name *const listed = kind.list(&count);
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        // Code, text and reserved flag must agree in one and the same entry, so a name that moved
        // between reserved and table fails. Further entries are ignored, which leaves room for
        // added names.
        if (listed[i].code == code && name == listed[i].text &&
            ((listed[i].flags & QVJSON_NAME_RESERVED) != 0) == reserved) {
            found = true;
        }
    }
    if (!found) {
        problems << " json_" << kind.name << "_names does not list it as a "
                 << (reserved ? "reserved" : "table") << " name;";
    }
    return problems.str();
}

TEST(ReleasedNames, EveryNameOfEveryReleaseIsWrittenAndReadAsItWas)
{
    // The bare registry is enough, since the expected names come from the frozen rows; all_kinds()
    // would leave out a kind whose data file does not read, and that kind would be reported here
    // as gone.
    const std::vector<KindModel> kinds = qvtest::registry_kinds();
    const std::regex row(R"(([a-z_]+)\t(-?[0-9]+)\t(reserved|table)\t([^\t]+))");
    for (const std::string &version : releases("names-", ".tsv")) {
        const std::string file = "abi/names-" + version + ".tsv";
        const std::vector<std::string> lines = qvtest::lines_of(
            qvtest::read_file(fs::path(QVJSON_ABI_DIR) / ("names-" + version + ".tsv")));
        std::size_t rows = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string where = file + ":" + std::to_string(i + 1) + ": ";
            std::smatch match;
            if (lines[i].empty() || lines[i][0] == '#')
                continue;
            if (!std::regex_match(lines[i], match, row)) {
                ADD_FAILURE() << where
                              << "not a line \"kind TAB code TAB reserved|table TAB name\"; "
                              << "the file is written by scripts/abi --release, never by hand";
                continue;
            }
            // Only well-formed rows count, and they count before the kind is looked up, so a file
            // whose kinds have all gone is not also reported as having no names.
            ++rows;
            const std::string stem = match[1];
            const int code = std::stoi(match[2]);
            const std::string name = match[4];
            const KindModel *const kind = kind_of(kinds, stem);
            if (kind == nullptr) {
                ADD_FAILURE() << where << "the kind " << stem << " of release " << version
                              << " is gone from qvjson_kinds.h; " << policy;
                continue;
            }
            const std::string problems = check_name(*kind, code, match[3] == "reserved", name);
            if (!problems.empty()) {
                ADD_FAILURE() << where << stem << " " << code << " is \"" << name
                              << "\" since release " << version << ", but" << problems << " "
                              << policy << ": restore it in qvjson.cpp, and give a new name a "
                              << "code of its own (" << file
                              << " is written once, by scripts/abi --release, and never edited)";
            }
        }
        // Without this, a file holding nothing but blank lines and # lines would pass with no name
        // checked.
        EXPECT_GT(rows, 0U) << file << ": no names";
    }
}

}  // namespace
