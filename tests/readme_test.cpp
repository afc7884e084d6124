// SPDX-License-Identifier: MIT
// The README tells the truth: each code block in it is a file of the tree
// that the tests build (it names the file in a comment just before), and each
// session of the tool in it prints what it shows.
#include "run_program.h"

#include "files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvtest::read_file;

struct Block {
    std::string language;  // the word after the opening fence
    std::string include;   // the file it shows, from "<!-- include PATH -->"
    std::string body;
    int line;  // of the opening fence
};

std::vector<Block> blocks_of(const std::string &markdown)
{
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    std::string previous;
    Block *open = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        if (open == nullptr && line.rfind("```", 0) == 0) {
            Block block{line.substr(3), "", "", number};
            const std::string marker = "<!-- include ";
            if (previous.rfind(marker, 0) == 0 && previous.size() > marker.size() + 4)
                block.include = previous.substr(marker.size(), previous.size() - marker.size() - 4);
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

const std::vector<Block> &readme_blocks()
{
    static const std::vector<Block> blocks = blocks_of(read_file(QVJSON_SOURCE_DIR "/README.md"));
    return blocks;
}

TEST(Readme, EachCodeBlockIsTheFileItNames)
{
    int included = 0;
    for (const Block &block : readme_blocks()) {
        SCOPED_TRACE("README.md:" + std::to_string(block.line));
        if (block.language == "c" || block.language == "cpp" || block.language == "cmake") {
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
        std::istringstream lines(block.body);
        std::string line;
        std::vector<std::pair<std::string, std::string>> session;  // command, output
        while (std::getline(lines, line)) {
            if (line.rfind("$ ", 0) == 0)
                session.emplace_back(line.substr(2), "");
            else if (!session.empty())
                session.back().second += line + "\n";
        }
        for (const auto &[command, output] : session) {
            SCOPED_TRACE("README.md:" + std::to_string(block.line) + ": " + command);
            const qvtest::Run run = qvtest::run_program({"/bin/sh", "-c", command}, "", merged);
            EXPECT_EQ(run.out, output);
            ++commands;
        }
    }
    EXPECT_GT(commands, 0) << "no sessions found: has the README's format changed?";
}

}  // namespace
