// SPDX-License-Identifier: MIT
// Regular expressions of sets of texts, generated where one written by
// hand would be wrong: the decimal forms of ranges of integers, sets of
// texts of one length (the leap years, the days of each month).  They use
// only what ECMAScript (with or without the u flag) and Python's re read
// alike: literal characters, classes of ASCII digits ([0-9], never \d,
// which takes every Unicode digit in Python), (?:...) and |.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvcli {

// The texts of the integers of [low, high] as %d writes them, for
// 0 <= low <= high: no sign, no leading zero.  Empty for no integer.
std::string range_pattern(std::uint64_t low, std::uint64_t high);

// The texts of every int but the given ones, as %d writes them: an optional
// minus sign, no plus sign, no leading zero.
std::string int_pattern_except(std::vector<int> excluded);

// Exactly the given texts, all of one length: a trie of them with the
// branches that end alike merged into classes.  The texts hold no
// character that a regular expression treats specially.
std::string fixed_length_pattern(std::vector<std::string> texts);

// The end of the text, in both engines: $ also matches before a final
// line feed in Python.
constexpr const char *text_end = "(?![\\s\\S])";

}  // namespace qvcli
