// SPDX-License-Identifier: MIT
// The tool's commands and their options: one description of each, which
// the parser of the command line, the usage lines and the help all read.
#pragma once

#include "io.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvcli {

class Output;
struct Command;
struct Option;

// --precision: a number of fraction digits, or keep, as many as the value
// has.
struct Precision {
    bool keep = false;
    std::size_t digits = 0;
};

// A command line, its options sorted out.
struct Invocation {
    const Command *command = nullptr;
    bool help = false;
    bool json = false;
    bool line_buffered = false;
    bool strict = false;  // a warning fails the value
    std::optional<Precision> precision;
    std::optional<std::string> output_file;  // -o FILE
    Progress progress = Progress::off;
    std::vector<std::string> operands;
    // The options that a command reads for itself (those whose set is
    // set_listed), in order: the option, compared by its address, and its
    // argument, empty for an option without one.
    std::vector<std::pair<const Option *, std::string>> options;
};

// The digits --precision fixes: none where it is not given or is keep.
inline std::optional<std::size_t> fixed_digits(const Invocation &invocation)
{
    if (!invocation.precision || invocation.precision->keep)
        return std::nullopt;
    return invocation.precision->digits;
}

// An option of one or more commands.  It may be written before the
// command or after it, up to "--"; one with an argument takes it from the
// next word or after "=" (--precision 3, --precision=3).
struct Option {
    std::string_view name;        // "--precision"
    std::string_view short_name;  // "-h", or empty
    std::string_view argument;    // its argument's name, "N"; empty for none
    std::string_view help;        // one line, or lines joined by '\n'
    // Sets the option in the invocation, whose command is known; throws
    // UsageError for an argument it cannot take.
    void (*set)(Invocation &invocation, const Option &option, std::string_view argument);
    bool repeated = false;  // it may be given more than once, each counting
    // Its argument only after "=" (--progress, --progress=always), never
    // from the next word.
    bool optional_argument = false;
};

struct Command {
    std::string_view name;
    // Operands before its options in the usage ("KIND"), or a choice among
    // them ("(--encode | --decode)"), which they are then not listed apart.
    std::string_view head;
    std::string_view values;              // operands after them: "[CODE...]"
    std::string_view summary;             // one line for the tool's help
    std::string_view details;             // the rest of the command's help
    bool json;                            // whether it takes --json
    std::vector<const Option *> options;  // its own, beside those every command takes
    // The exit status: 0 when every value converted, 1 when one did not.
    int (*run)(const Invocation &, Output &);
};

// A command line that asks for something the tool does not do: the tool
// prints the message and exits with status 2, for trouble.
class UsageError : public std::runtime_error {
  public:
    UsageError(const std::string &message, const Command *command)
        : std::runtime_error(message), command_(command)
    {
    }
    const Command *command() const noexcept { return command_; }

  private:
    const Command *command_;
};

const std::vector<Command> &commands();

// The command of that name; nullptr for none.
const Command *find_command(std::string_view name);

// The commands' names, separated by ", ", for messages.
std::string command_list();

// The command's name, operands and own options: "time [--precision N]
// [--strict] [SECONDS[.FRACTION]...]".
std::string synopsis(const Command &command);

// The help of a command, or of the tool for nullptr.
std::string help_text(const Command *command);

}  // namespace qvcli
