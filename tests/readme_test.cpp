// SPDX-License-Identifier: MIT
// The README and HACKING.md tell the truth: each code block in them is a
// file of the tree that the tests build (it names the file in a comment just
// before), each session of the tool or of Python in them prints what it
// shows, and the README's table of kinds is the registry's, with the names
// of the data files.  So is the list of reserved codes in qvjson.h.  The
// folders of HACKING.md's table of the tree are the tree's.
#include "kind_model.h"
#include "run_program.h"

#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvtest::read_file;

struct Block {
    std::string file;      // the document: README.md or HACKING.md
    std::string language;  // the word after the opening fence
    std::string include;   // the file it shows, from "<!-- include PATH -->"
    std::string body;
    int line;           // of the opening fence
    int time_bits = 0;  // from "<!-- where time_t has N bits -->": shown for that width only
};

std::vector<Block> blocks_of(const std::string &file, const std::string &markdown)
{
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    std::string previous;
    Block *open = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        if (open == nullptr && line.rfind("```", 0) == 0) {
            Block block{file, line.substr(3), "", "", number};
            const std::string marker = "<!-- include ";
            if (previous.rfind(marker, 0) == 0 && previous.size() > marker.size() + 4)
                block.include = previous.substr(marker.size(), previous.size() - marker.size() - 4);
            const std::regex width("<!-- where time_t has ([0-9]+) bits -->");
            std::smatch match;
            if (std::regex_match(previous, match, width))
                block.time_bits = std::stoi(match[1]);
            blocks.push_back(block);
            open = &blocks.back();
        } else if (open != nullptr && line == "```") {
            open = nullptr;
        } else if (open != nullptr) {
            open->body += line + "\n";
        }
        previous = line;
    }
    EXPECT_EQ(open, nullptr) << "a code block is not closed";
    return blocks;
}

// The blocks of the users' manual and of the maintainers'.
const std::vector<Block> &readme_blocks()
{
    static const std::vector<Block> blocks = [] {
        std::vector<Block> all;
        for (const char *file : {"README.md", "HACKING.md"}) {
            const std::vector<Block> found =
                blocks_of(file, read_file(std::string(QVJSON_SOURCE_DIR "/") + file));
            all.insert(all.end(), found.begin(), found.end());
        }
        return all;
    }();
    return blocks;
}

TEST(Readme, EachCodeBlockIsTheFileItNames)
{
    int included = 0;
    for (const Block &block : readme_blocks()) {
        SCOPED_TRACE(block.file + ":" + std::to_string(block.line));
        if (block.language == "c" || block.language == "cpp" || block.language == "cmake" ||
            block.language == "javascript" || block.language == "python") {
            ASSERT_NE(block.include, "") << "code without the file it comes from";
            EXPECT_EQ(block.body, read_file(QVJSON_SOURCE_DIR "/" + block.include));
            ++included;
        }
    }
    EXPECT_GT(included, 0) << "no code blocks found: has the README's format changed?";
}

// "$ " lines of a console block are commands for sh; the lines up to the
// next one are what it prints, standard error included.
TEST(Readme, EachSessionOfTheToolPrintsWhatItShows)
{
    const char *const path = std::getenv("PATH");
    ASSERT_EQ(setenv("PATH", (std::string(QVJSON_TOOL_DIR) + ":" + (path ? path : "")).c_str(), 1),
              0);
    qvtest::Where merged;
    merged.merge_err = true;

    int commands = 0;
    for (const Block &block : readme_blocks()) {
        if (block.language != "console")
            continue;
        // A session of the times beyond a 32-bit time_t, or of the refusal
        // of them, runs where time_t has that width.
        if (block.time_bits != 0 && block.time_bits != static_cast<int>(sizeof(time_t) * 8))
            continue;
        std::istringstream lines(block.body);
        std::string line;
        std::vector<std::pair<std::string, std::string>> session;  // command, output
        while (std::getline(lines, line)) {
            if (line.rfind("$ ", 0) == 0) {
                session.emplace_back(line.substr(2), "");
            } else if (!session.empty()) {
                session.back().second += line + "\n";
            }
        }
        for (const auto &[command, output] : session) {
            SCOPED_TRACE(block.file + ":" + std::to_string(block.line) + ": " + command);
            const qvtest::Run run = qvtest::run_program({"/bin/sh", "-c", command}, "", merged);
            EXPECT_EQ(run.out, output);
            ++commands;
        }
    }
    EXPECT_GT(commands, 0) << "no sessions found: has the README's format changed?";
}

// A pycon block is a session of Python's interpreter with the build's
// package: doctest runs each line and compares what it prints.
TEST(Readme, EachPythonSessionPrintsWhatItShows)
{
#ifndef QVJSON_PYTHON
    GTEST_SKIP() << "this build makes no Python package, or makes it under a sanitizer, where "
                    "its own tests run it";
#else
    ASSERT_EQ(setenv("PYTHONPATH", QVJSON_PYTHON_PATH, 1), 0);
    ASSERT_EQ(setenv("PYTHONDONTWRITEBYTECODE", "1", 1), 0);
    qvtest::Where merged;
    merged.merge_err = true;
    int sessions = 0;
    for (const Block &block : readme_blocks()) {
        if (block.language != "pycon")
            continue;
        SCOPED_TRACE(block.file + ":" + std::to_string(block.line));
        const std::string script =
            "import doctest, sys\n"
            "test = doctest.DocTestParser().get_doctest(sys.stdin.read(), {}, '" +
            block.file + "', '" + block.file + "', " + std::to_string(block.line) +
            ")\n"
            "runner = doctest.DocTestRunner()\n"
            "runner.run(test)\n"
            "sys.exit(1 if runner.failures or not test.examples else 0)\n";
        const qvtest::Run run =
            qvtest::run_program({QVJSON_PYTHON, "-c", script}, block.body, merged);
        EXPECT_EQ(run.status, 0) << run.out;
        ++sessions;
    }
    EXPECT_GT(sessions, 0) << "no Python sessions found: has the README's format changed?";
#endif
}

/* ---- The layout of the tree ------------------------------------------------- */

// The folders of HACKING.md's table of the tree are folders of the tree, and
// every folder at the top of the tree (but the build's and hidden ones) has
// rows there.
TEST(Readme, TheTableOfTheTreeIsTheTree)
{
    const std::string hacking = read_file(QVJSON_SOURCE_DIR "/HACKING.md");
    const std::size_t section = hacking.find("\n## The layout of the tree\n");
    ASSERT_NE(section, std::string::npos) << "HACKING.md: no section \"The layout of the tree\"";
    const std::string rest = hacking.substr(section + 1);
    const std::string table = rest.substr(0, rest.find("\n## "));
    const std::regex row(R"(\n\| `([^`]+/)` \|)");
    std::set<std::string> tops;
    int rows = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
         it != std::sregex_iterator(); ++it) {
        const std::string folder = (*it)[1];
        EXPECT_TRUE(std::filesystem::is_directory(std::string(QVJSON_SOURCE_DIR "/") + folder))
            << "HACKING.md's table of the tree names " << folder << ", which is not a folder";
        tops.insert(folder.substr(0, folder.find('/')));
        ++rows;
    }
    EXPECT_GT(rows, 0) << "HACKING.md: no rows in the table of the tree";
    for (const auto &entry : std::filesystem::directory_iterator(QVJSON_SOURCE_DIR)) {
        const std::string name = entry.path().filename().string();
        // Dot folders and build trees (the package build puts its own in the
        // source tree) are not part of the tree the table describes.
        if (entry.is_directory() && name[0] != '.' && name != "build" &&
            !std::filesystem::exists(entry.path() / "CMakeCache.txt")) {
            EXPECT_EQ(tops.count(name), 1U)
                << "HACKING.md's table of the tree has no row for " << name << "/";
        }
    }
}

/* ---- The table of kinds ---------------------------------------------------- */

// The cells of the rows of the README's table of kinds.
std::vector<std::vector<std::string>> kind_rows()
{
    const std::string readme = read_file(QVJSON_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("\n## The kinds\n");
    std::vector<std::vector<std::string>> rows;
    if (section == std::string::npos)
        return rows;
    std::istringstream lines(readme.substr(section));
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("| Kind |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind('|', 0) != 0)
            break;
        std::vector<std::string> cells;
        std::istringstream cell_stream(line.substr(1));
        std::string cell;
        while (std::getline(cell_stream, cell, '|'))
            cells.push_back(cell.substr(1, cell.size() - 2));
        rows.push_back(cells);
    }
    return rows;
}

// "-4 `Deleted`, -3 `New`" (the minus sign as U+2212 or '-') as codes and names.
std::map<int, std::string> coded_names(std::string text, const std::string &quote)
{
    for (std::size_t at; (at = text.find("\u2212")) != std::string::npos;)
        text.replace(at, 3, "-");
    std::map<int, std::string> found;
    const std::regex pair("(-?[0-9]+) " + quote + "([^" + quote.substr(0, 1) + "]+)" + quote);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair);
         it != std::sregex_iterator(); ++it)
        found[std::stoi((*it)[1])] = (*it)[2];
    return found;
}

// The reserved codes a text lists for a kind are names of the kind's data
// file at those codes, and name every negative code of it.
void expect_reserved_codes(const qvtest::KindModel &kind, const std::map<int, std::string> &listed,
                           const std::string &where)
{
    for (const auto &[code, name] : listed) {
        const auto named = kind.names.find(code);
        EXPECT_TRUE(named != kind.names.end() && named->second == name)
            << where << ": " << kind.name << " has no code " << code << " \"" << name << '"';
    }
    for (const auto &[code, name] : kind.names) {
        EXPECT_TRUE(code >= 0 || listed.count(code) != 0)
            << where << " does not list the reserved code " << code << " \"" << name << "\" of "
            << kind.name;
    }
}

// One row a kind of the registry, in its order: its four functions, its
// reserved codes, its fallback, a table large enough for its named codes.
TEST(Readme, TheTableOfKindsIsTheRegistry)
{
    const std::vector<std::vector<std::string>> rows = kind_rows();
    const std::vector<qvtest::KindModel> &kinds = qvtest::all_kinds();
    ASSERT_EQ(rows.size(), qvtest::registry_kinds().size())
        << "README.md: the table of kinds needs one row for each kind of qvjson_kinds.h";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> &row = rows[i];
        ASSERT_EQ(row.size(), 5U) << "README.md: a row of the table of kinds";
        const std::string stem = qvtest::registry_kinds()[i].name;
        SCOPED_TRACE("README.md, the table of kinds, row " + std::to_string(i + 1) + ": " + stem);
        EXPECT_EQ(row[0], "`" + stem + "`");
        std::string converters = "`json_";
        converters.append(stem).append("`, `json_").append(stem).append("_value`, `json_");
        converters.append(stem).append("_parse`, `json_").append(stem).append("_names`");
        EXPECT_EQ(row[1], converters);
        const qvtest::KindModel &kind = qvtest::kind_named(stem);
        std::string fallback = row[4].substr(0, row[4].find(','));
        if (fallback.rfind("\u2212", 0) == 0)
            fallback.replace(0, 3, "-");
        EXPECT_EQ(fallback, std::to_string(kind.fallback));
        expect_reserved_codes(kind, coded_names(row[3], "`"), "README.md");
        const int size = std::stoi(row[2]);
        EXPECT_GT(size, kind.names.rbegin()->first) << "the table size";
    }
    EXPECT_EQ(kinds.size(), rows.size());
}

// The list of reserved codes in the comment of qvjson.h's section of
// enumerations with reserved codes, "  job state  -4 \"Deleted\", ...", a line
// for each kind that has them.
TEST(Readme, TheHeadersListOfReservedCodesIsTheData)
{
    const std::string header = read_file(QVJSON_HEADER);
    const std::regex line(R"(\n \*   ([a-z]+(?: [a-z]+)*) +(-?[0-9]+ ".*))");
    std::set<std::string> listed;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), line);
         it != std::sregex_iterator(); ++it) {
        std::string stem = (*it)[1];
        std::replace(stem.begin(), stem.end(), ' ', '_');
        listed.insert(stem);
        expect_reserved_codes(qvtest::kind_named(stem), coded_names((*it)[2], "\""), "qvjson.h");
    }
    for (const qvtest::KindModel &kind : qvtest::all_kinds()) {
        EXPECT_TRUE(kind.names.begin()->first >= 0 || listed.count(kind.name) != 0)
            << "qvjson.h does not list the reserved codes of " << kind.name;
    }
}

}  // namespace
