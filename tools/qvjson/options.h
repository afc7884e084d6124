// SPDX-License-Identifier: MIT
// The options of the tool's commands, each described once: the commands'
// table names those each command takes beside the ones all take.
#pragma once

#include "commands.h"

#include <string_view>
#include <vector>

namespace qvcli {

extern const Option json_option;
extern const Option line_buffered_option;
extern const Option help_option;
extern const Option strict_option;
extern const Option precision_option;
extern const Option output_option;
extern const Option progress_option;
// record's and validate's, which they read from Invocation::options.
extern const Option encode_option;
extern const Option decode_option;
extern const Option field_option;
extern const Option map_option;
extern const Option require_option;
extern const Option compact_option;
extern const Option max_findings_option;
extern const Option quiet_option;
extern const Option jobs_option;

// Every option a command takes: its own, then --json where it takes it,
// -o, --line-buffered and --help.
std::vector<const Option *> options_of(const Command &command);

// The option of some command that arg is or starts ("--precision",
// "--precision=3", "-h"); nullptr for none.
const Option *find_option(std::string_view arg);

// Whether arg, an option, carries its argument after "=".
bool has_inline_argument(const Option &option, std::string_view arg);

// The option and its argument as the usage shows them: "--precision N",
// "--progress[=WHEN]".
std::string option_usage(const Option &option);

// The option as the help shows it: "-h, --help", "--precision N".
std::string option_label(const Option &option);

}  // namespace qvcli
