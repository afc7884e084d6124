// SPDX-License-Identifier: MIT
// The expected names of every kind as the texts of their data files, for
// the tests of the tool and of the C++ layer: each file holds what
// `qvjson names KIND` prints, a code, a tab and a name a line.
#pragma once

#include "files.h"

#include <filesystem>
#include <map>
#include <string>

#ifndef QVJSON_TEST_DATA
#  error "QVJSON_TEST_DATA must name the folder of the expected names"
#endif

namespace qvtest {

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

}  // namespace qvtest
