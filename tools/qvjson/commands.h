// SPDX-License-Identifier: MIT
// The tool's commands.
#pragma once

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

// A command line, its options sorted out.
struct Invocation {
    const Command *command = nullptr;
    bool json = false;
    bool line_buffered = false;
    bool strict = false;  // a warning fails the value
    std::optional<std::size_t> precision;
    std::vector<std::string> operands;
    // The command's own options (Command::options), in order: the option
    // and its value, empty for an option without one.
    std::vector<std::pair<std::string, std::string>> options;
};

struct Command {
    std::string_view name;
    std::string_view usage;     // after "qvjson "
    std::string_view synopsis;  // usage without the options, for the tool's help
    std::string_view summary;   // one line for the tool's help
    std::string_view details;   // the rest of the command's help
    bool takes_precision;
    bool takes_strict;
    // The exit status: 0 when every value converted, 1 when one did not.
    int (*run)(const Invocation &, Output &);
    // Options of the command's own, as its usage shows them: "--require
    // --map MAPFILE", an option followed by an upper-case word taking a value.
    std::string_view options = {};
};

// Takes args[next] where it is one of the command's own options, with its
// value (--map FILE or --map=FILE), into invocation.options; false where it
// is none of them.  UsageError for a missing value.
bool take_own_option(const std::vector<std::string_view> &args, std::size_t &next,
                     Invocation &invocation);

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

// The help of a command, or of the tool for nullptr.
std::string help_text(const Command *command);

}  // namespace qvcli
