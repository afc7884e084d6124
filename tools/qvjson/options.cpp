/* SPDX-License-Identifier: MIT */
#include "options.h"

#include "values.h"

#include <string>

namespace qvcli {

namespace {

void set_json(Invocation &invocation, const Option & /*option*/, std::string_view /*argument*/)
{
    invocation.json = true;
}

void set_line_buffered(Invocation &invocation, const Option & /*option*/,
                       std::string_view /*argument*/)
{
    invocation.line_buffered = true;
}

void set_help(Invocation &invocation, const Option & /*option*/, std::string_view /*argument*/)
{
    invocation.help = true;
}

void set_strict(Invocation &invocation, const Option & /*option*/, std::string_view /*argument*/)
{
    invocation.strict = true;
}

void set_precision(Invocation &invocation, const Option & /*option*/, std::string_view argument)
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

// An option that its command reads from the list, as written.
void set_listed(Invocation &invocation, const Option &option, std::string_view argument)
{
    invocation.options.emplace_back(&option, argument);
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

const Option encode_option = {"--encode", "", "",
                              "codes and seconds become texts, as encode and time\n"
                              "write them",
                              set_listed};
const Option decode_option = {"--decode", "", "",
                              "texts become codes and seconds, as decode and\n"
                              "parse-time read them: whole seconds as integers,\n"
                              "others as reals",
                              set_listed};
const Option field_option = {"--field",
                             "",
                             "PATH=KIND",
                             "a member and its KIND: a kind (qvjson kinds), time or\n"
                             "status (one way: --decode leaves it); PATH a member\n"
                             "name or a JSON Pointer (/job/state), * standing for\n"
                             "every element of an array (/jobs/*/state); repeated\n"
                             "for more members",
                             set_listed,
                             true};
const Option map_option = {"--map",
                           "",
                           "MAPFILE",
                           "the fields of a JSON object of PATH: KIND; repeated\n"
                           "for more maps",
                           set_listed,
                           true};
const Option require_option = {"--require", "", "",
                               "a member that the field map names and the record\n"
                               "lacks, or holds as null, counts as a bad one",
                               set_listed};

const Option compact_option = {"--compact", "", "",
                               "write each record as 1.2 did: jansson's compact text,\n"
                               "every number respelled and every blank dropped",
                               set_listed};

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
