/* SPDX-License-Identifier: MIT */
#include "options.h"

#include "values.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qvcli {

namespace {

// Holds the options of the command line as constant records, each tying its spelling and help text
// to a setter that writes into the Invocation. The parser finds a record with find_option, asks
// has_inline_argument where its argument stands, checks the record against options_of the command,
// and then calls the setter. The command must be set in the Invocation by then, since setters read
// its name or hand it to UsageError. Some setters turn the argument into a value at once; others
// list it, as written, for the command to read later.
void set_json(Invocation &invocation, const Option & /*option*/, std::string_view /*argument*/)
{
    invocation.json = true;
}

void set_line_buffered(Invocation &invocation, const Option & /*option*/,
                       std::string_view /*argument*/)
{
    invocation.line_buffered = true;
}

// Reached only for a --help after the command; before it, parse() recognises help_option by its
// address and sets the flag itself, as there is no command yet to apply an option to.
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
    // record writes a real's fraction with the digits its microseconds
    // need unless told a number.
    if (argument == "keep" && invocation.command->name == "record") {
        throw UsageError("--precision keep is for time and parse-time; record --encode writes "
                         "as many fraction digits as a time has without --precision",
                         invocation.command);
    }
    // The word is taken before parse_precision sees the argument, which is left with numbers
    // alone. Each use assigns the whole Precision, so the last --precision on the command line
    // holds.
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
    // Each use appends, so a repeated option keeps all its arguments in the order given. The entry
    // holds the record's address, and that address is how the option is recognised later.
    invocation.options.emplace_back(&option, argument);
}

// --encode and --decode, listed; one excludes the other.
void set_direction(Invocation &invocation, const Option &option, std::string_view argument)
{
    // Each call looks only at what was listed before it, so whichever of the two comes second is
    // refused. The same direction given twice passes and is listed twice.
    for (const auto &[given, value] : invocation.options) {
        if ((given == &encode_option || given == &decode_option) && given != &option) {
            throw UsageError("--encode and --decode exclude each other: give one",
                             invocation.command);
        }
    }
    set_listed(invocation, option, argument);
}

// --map MAPFILE, listed: a directory says so here, as reading it would
// only find it empty.
void set_map(Invocation &invocation, const Option &option, std::string_view argument)
{
    // stat() needs a terminated string, which a string_view does not promise.
    const std::string name(argument);
    struct stat status {};
    // A failed stat() is no error here: a name that does not exist is listed like any other. For a
    // directory stat() succeeds and sets no errno, so the reason is spelled from EISDIR.
    if (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw UsageError("--map: cannot read " + quoted(name) + ": " + std::strerror(EISDIR),
                         invocation.command);
    }
    set_listed(invocation, option, argument);
}

void set_output(Invocation &invocation, const Option & /*option*/, std::string_view argument)
{
    // An empty name comes from "--output=" or from an empty word after the option. The file is
    // only named here; run() opens it once the whole command line has been parsed, so a usage
    // error further on leaves no file touched.
    if (argument.empty())
        throw UsageError("-o: the FILE is empty", invocation.command);
    invocation.output_file = std::string(argument);
}

void set_progress(Invocation &invocation, const Option & /*option*/, std::string_view argument)
{
    // A bare --progress arrives with an empty argument and means auto.
    if (argument.empty() || argument == "auto") {
        invocation.progress = Progress::terminal;
    } else if (argument == "always") {
        invocation.progress = Progress::always;
    } else if (argument == "never") {
        invocation.progress = Progress::off;
    } else {
        throw UsageError("--progress: " + quoted(argument) + " is none of auto, always, never",
                         invocation.command);
    }
}

// The name an option is written with, without an argument after "=".
std::string_view name_part(std::string_view arg)
{
    // Cuts at the first "=", so "--map=a=b" gives "--map" and the rest stays in the argument.
    // Without one, find() returns npos and substr() takes the whole word.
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
                              "a value that converts with a warning does not convert", set_strict};
const Option precision_option = {"--precision", "", "N",
                                 "N fraction digits instead: 0 for none, above 6 means 6;\n"
                                 "the fraction is cut, never rounded.  keep (time and\n"
                                 "parse-time): as many as the value has, up to six",
                                 set_precision};

// set_direction tells this record and decode_option apart by address, so each has to stay a single
// object that the commands' lists point to.
const Option encode_option = {"--encode", "", "",
                              "codes and seconds become texts, as encode and time\n"
                              "write them",
                              set_direction};
const Option decode_option = {"--decode", "", "",
                              "texts become codes and seconds, as decode and\n"
                              "parse-time read them: whole seconds as integers,\n"
                              "others as reals",
                              set_direction};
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
                           set_map,
                           true};
const Option require_option = {"--require", "", "",
                               "a member that the field map names and the record\n"
                               "lacks, or holds as null, counts as a bad one",
                               set_listed};

const Option output_option = {"--output", "-o", "FILE",
                              "write the results into FILE, whole or not at all: into\n"
                              "a new file beside it, renamed to FILE at the end",
                              set_output};
// As its argument is optional, it is taken only after "=": in "--progress always" the second word
// is left to be read as an operand or the command.
const Option progress_option = {"--progress",
                                "",
                                "WHEN",
                                "lines and bytes read and the rate, on standard error:\n"
                                "WHEN auto (the default) where it is a terminal,\n"
                                "always, or never",
                                set_progress,
                                false,
                                true};
const Option compact_option = {"--compact", "", "",
                               "write each record as 1.2 did: jansson's compact text,\n"
                               "every number respelled and every blank dropped",
                               set_listed};

// N is listed as written, not parsed as --precision's is, so a bad number is not caught while the
// options are set.
const Option max_findings_option = {"--max-findings", "", "N",
                                    "write the first N findings, count the others in\n"
                                    "the summary",
                                    set_listed};
const Option quiet_option = {"--quiet", "", "",
                             "write no finding: only the summary and the exit status", set_listed};

const Option jobs_option = {"--jobs", "", "N",
                            "convert the lines in N worker threads, 0 for every\n"
                            "core; the output is as one job writes it",
                            set_listed};

// The command's own options come first, then those that commands share, with --json only where the
// command has it. The parser refuses an option that is not in this list, and find_option searches
// it too, so a new shared option has to be added here to be found at all.
std::vector<const Option *> options_of(const Command &command)
{
    std::vector<const Option *> options = command.options;
    if (command.json)
        options.push_back(&json_option);
    options.push_back(&output_option);
    options.push_back(&line_buffered_option);
    options.push_back(&help_option);
    return options;
}

// Searches the options of every command, because an option may stand before the command is known.
// A match therefore does not mean that the command at hand takes it; apply() in the parser checks
// that afterwards.
const Option *find_option(std::string_view arg)
{
    const std::string_view name = name_part(arg);
    for (const Command &command : commands()) {
        for (const Option *option : options_of(command)) {
            // The part before "=" counts only for options with an argument: "--precision=3" is
            // found by its name, while "--json=3" matches nothing. A short name has to be the
            // whole word, so "-oFILE" is not found.
            if (option->name == arg || (!option->short_name.empty() && option->short_name == arg) ||
                (!option->argument.empty() && option->name == name))
                return option;
        }
    }
    return nullptr;
}

// Expects an arg that find_option matched to this option, as it looks only at the character after
// the name's length: in "--precision=3" that is index 11. The size test keeps the index in range
// and also turns away "-o", shorter than "--output", whose argument is the next word.
bool has_inline_argument(const Option &option, std::string_view arg)
{
    return !option.argument.empty() && arg.size() > option.name.size() &&
           arg[option.name.size()] == '=';
}

// Gives "--progress[=WHEN]" where the argument is optional, "--precision N" where it is needed,
// and the bare name otherwise.
std::string option_usage(const Option &option)
{
    std::string usage(option.name);
    if (option.optional_argument) {
        usage += "[=" + std::string(option.argument) + "]";
    } else if (!option.argument.empty()) {
        usage += " " + std::string(option.argument);
    }
    return usage;
}

// With a short name the label reads "-o, --output FILE".
std::string option_label(const Option &option)
{
    std::string label;
    if (!option.short_name.empty())
        label = std::string(option.short_name) + ", ";
    return label + option_usage(option);
}

}  // namespace qvcli
