// SPDX-License-Identifier: MIT
// The expected names of every kind, from the files of tests/data: each
// holds what `qvjson names KIND` prints, a code, a tab and a name a line.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVJSON_TESTS_DIR
#  error "QVJSON_TESTS_DIR names the tests' source folder"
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
// files of tests/data, but those of the exported arrays (the "data" lines of
// the export list).
inline std::map<std::string, std::string> expected_names()
{
    std::set<std::string> arrays;
    for (const std::string &line : lines_of(read_file(QVJSON_TESTS_DIR "/qvjson.symbols"))) {
        if (line.rfind("data ", 0) == 0)
            arrays.insert(line.substr(5));
    }
    std::map<std::string, std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(QVJSON_TESTS_DIR "/data")) {
        const std::filesystem::path &path = entry.path();
        if (path.extension() == ".tsv" && arrays.count(path.stem().string()) == 0)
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
