// SPDX-License-Identifier: MIT
// The expected names of every kind as the texts of their data files, for
// the tests of the tool and of the C++ layer: each file holds what
// `qvjson names KIND` prints, a code, a tab and a name a line.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVJSON_TEST_DATA
#  error "QVJSON_TEST_DATA must name the folder of the expected names"
#endif

namespace qvtest {

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The expected names of each kind, as `qvjson names KIND` prints them: the
// text of every file QVJSON_TEST_DATA/<kind>.tsv, by kind.  The files of the
// exported arrays lie in the folder arrays/ below it.
inline std::map<std::string, std::string> expected_names()
{
    std::map<std::string, std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(QVJSON_TEST_DATA)) {
        const std::filesystem::path &path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".tsv")
            names[path.stem().string()] = read_file(path);
    }
    return names;
}

// A kind's codes with a name, from its file.
inline std::map<int, std::string> named_codes(const std::string &names)
{
    std::map<int, std::string> named;
    for (const std::string &line : lines_of(names)) {
        const std::string::size_type tab = line.find('\t');
        named[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return named;
}

}  // namespace qvtest
