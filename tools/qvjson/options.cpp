/* SPDX-License-Identifier: MIT */
#include "options.h"

#include "values.h"

#include <string>

namespace qvcli {

namespace {

void set_json(Invocation &invocation, std::string_view /*argument*/)
{
    invocation.json = true;
}

void set_line_buffered(Invocation &invocation, std::string_view /*argument*/)
{
    invocation.line_buffered = true;
}

void set_help(Invocation &invocation, std::string_view /*argument*/)
{
    invocation.help = true;
}

void set_strict(Invocation &invocation, std::string_view /*argument*/)
{
    invocation.strict = true;
}

void set_precision(Invocation &invocation, std::string_view argument)
{
    if (argument == "keep") {
        invocation.precision = Precision{true, 0};
        return;
    }
    const Parsed<std::size_t> digits = parse_precision(argument);
    if (!digits.value)
        throw UsageError("--precision: " + digits.problem, invocation.command);
    invocation.precision = Precision{false, *digits.value};
}

// The name an option is written with, without an argument after "=".
std::string_view name_part(std::string_view arg)
{
    return arg.substr(0, arg.find('='));
}

}  // namespace

const Option json_option = {"--json", "", "", "print each result as JSON, one value a line",
                            set_json};
const Option line_buffered_option = {"--line-buffered", "", "",
                                     "write each result as soon as its line is complete",
                                     set_line_buffered};
const Option help_option = {"--help", "-h", "", "print this help", set_help};
const Option strict_option = {"--strict", "", "",
                              "a value that converts with a warning does not convert:\n"
                              "for validating records",
                              set_strict};
const Option precision_option = {"--precision", "", "N",
                                 "N fraction digits instead: 0 for none, above 6 means 6;\n"
                                 "the fraction is cut, never rounded.  keep: as many as\n"
                                 "the value has, up to six",
                                 set_precision};

std::vector<const Option *> options_of(const Command &command)
{
    std::vector<const Option *> options = command.options;
    if (command.json)
        options.push_back(&json_option);
    options.push_back(&line_buffered_option);
    options.push_back(&help_option);
    return options;
}

const Option *find_option(std::string_view arg)
{
    const std::string_view name = name_part(arg);
    for (const Command &command : commands()) {
        for (const Option *option : options_of(command)) {
            if (option->name == arg || (!option->short_name.empty() && option->short_name == arg) ||
                (!option->argument.empty() && option->name == name))
                return option;
        }
    }
    return nullptr;
}

bool has_inline_argument(const Option &option, std::string_view arg)
{
    return !option.argument.empty() && arg.size() > option.name.size() &&
           arg[option.name.size()] == '=';
}

std::string option_label(const Option &option)
{
    std::string label;
    if (!option.short_name.empty())
        label = std::string(option.short_name) + ", ";
    label += option.name;
    if (!option.argument.empty())
        label += " " + std::string(option.argument);
    return label;
}

}  // namespace qvcli
