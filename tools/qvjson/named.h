// SPDX-License-Identifier: MIT
// Lookups over the tool's lists of named entries (kinds, commands): anything
// with a `name` member that compares with a string_view.
#pragma once

#include <string>
#include <string_view>

namespace qvcli {

// The entry of that name; nullptr for none.
template <typename List>
const typename List::value_type *find_named(const List &list, std::string_view name)
{
    for (const auto &entry : list) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The names of the entries in order, comma-separated.
template <typename List> std::string name_list(const List &list)
{
    std::string names;
    for (const auto &entry : list) {
        if (!names.empty())
            names += ", ";
        names += entry.name;
    }
    return names;
}

}  // namespace qvcli
