// SPDX-License-Identifier: MIT
// qvjson: the suite's coded values and times to and from their JSON texts,
// from the command line.  `qvjson --help` tells how.
#include "commands.h"
#include "io.h"
#include "options.h"
#include "outfile.h"
#include "values.h"

#include "qvjson.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using qvcli::Command;
using qvcli::Invocation;
using qvcli::Option;
using qvcli::UsageError;

// The tool's version is that of the headers it was built with; the
// library's, that of the one it runs with, which may be newer.
std::string version_text()
{
    return "qvjson " QVJSON_VERSION_STRING "\nlibqvjson " + std::string(qvjson::version()) +
           "\nLicense: MIT <https://opensource.org/licenses/MIT>\n";
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_option(std::string_view arg)
{
    // "-" alone and what starts as a negative number, -5 or -.5, are values.
    const bool number = arg.size() > 1 &&
                        (is_digit(arg[1]) || (arg[1] == '.' && arg.size() > 2 && is_digit(arg[2])));
    return arg.size() > 1 && arg[0] == '-' && !number;
}

// What the command line asks for: the version, or a command or the tool's
// help.
struct Request {
    bool version = false;
    Invocation invocation;
};

// An option of the command line and its argument.
struct Written {
    const Option *option;
    std::string_view argument;
};

// The option at args[next] with its argument, after "=" or, for one that
// takes it, in the next word, next moved past it; UsageError where no
// command has such an option.
Written take_option(const std::vector<std::string_view> &args, std::size_t &next,
                    const Command *command)
{
    const std::string_view arg = args[next];
    const Option *const option = qvcli::find_option(arg);
    if (option == nullptr) {
        throw UsageError((command ? std::string(command->name) + ": " : std::string()) +
                             "unknown option " + qvcli::quoted(arg),
                         command);
    }
    std::string_view argument;
    if (qvcli::has_inline_argument(*option, arg)) {
        argument = arg.substr(option->name.size() + 1);
    } else if (!option->argument.empty() && !option->optional_argument) {
        if (next + 1 == args.size()) {
            throw UsageError(std::string(option->name) + " needs a value, " +
                                 std::string(option->argument),
                             command);
        }
        argument = args[++next];
    }
    return {option, argument};
}

// Sets an option of the command; UsageError where the command does not
// take it.
void apply(const Written &written, std::string_view as_written, Invocation &invocation)
{
    const Command &command = *invocation.command;
    const std::vector<const Option *> taken = qvcli::options_of(command);
    if (std::find(taken.begin(), taken.end(), written.option) == taken.end()) {
        throw UsageError(
            std::string(command.name) + ": unknown option " + qvcli::quoted(as_written), &command);
    }
    written.option->set(invocation, *written.option, written.argument);
}

// The tool's options and the command's, before the command or after it,
// up to "--"; the command's operands among them.
Request parse(const std::vector<std::string_view> &args)
{
    Request request;
    Invocation &invocation = request.invocation;
    std::vector<std::pair<Written, std::string_view>> before;
    std::size_t next = 0;
    bool options_end = false;
    for (; next < args.size() && is_option(args[next]); ++next) {
        const std::string_view arg = args[next];
        if (arg == "--") {
            options_end = true;
            ++next;
            break;
        }
        if (arg == "--version") {
            request.version = true;
        } else {
            const Written written = take_option(args, next, nullptr);
            if (written.option == &qvcli::help_option) {
                invocation.help = true;
            } else {
                before.emplace_back(written, arg);
            }
        }
    }
    if (next == args.size()) {
        if (!invocation.help && !request.version)
            throw UsageError("missing COMMAND (one of " + qvcli::command_list() + ")", nullptr);
        return request;
    }
    invocation.command = qvcli::find_command(args[next]);
    if (invocation.command == nullptr) {
        throw UsageError("unknown command " + qvcli::quoted(args[next]) +
                             " (commands: " + qvcli::command_list() + ")",
                         nullptr);
    }
    for (const auto &[written, as_written] : before)
        apply(written, as_written, invocation);
    for (++next; next < args.size(); ++next) {
        const std::string_view arg = args[next];
        if (options_end || !is_option(arg)) {
            invocation.operands.emplace_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else {
            const Written written = take_option(args, next, invocation.command);
            apply(written, arg, invocation);
        }
    }
    return request;
}

// The command's exit status.  With -o FILE the results go into FILE, which
// is kept where every result was written (status 0 or 1), and the help and
// the version to standard output as ever.
int run(const std::vector<std::string_view> &args, qvcli::Output &out, qvcli::OutputFile &file)
{
    const Request request = parse(args);
    const Invocation &invocation = request.invocation;
    out.set_line_buffered(invocation.line_buffered);
    if (invocation.help) {
        out.append(qvcli::help_text(invocation.command));
        return 0;
    }
    if (request.version) {
        out.append(version_text());
        return 0;
    }
    if (invocation.output_file) {
        const int fd = file.open(*invocation.output_file);
        out.redirect(fd, file.name());
    }
    qvcli::start_progress(invocation.progress);
    const int status = invocation.command->run(invocation, out);
    out.flush();
    qvcli::end_progress();
    if (status != 2 && !qvcli::messages_failed())
        file.commit();
    return status;
}

// The results so far, before a message about trouble; the output may be
// what failed, which then writes nothing.
void flush_before_message(qvcli::Output &out) noexcept
{
    try {
        out.flush();
    } catch (const qvcli::StreamError &error) {
        qvcli::write_message(error.what());
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Static: the output's buffer is larger than is wise on the stack; and
    // the output file is removed by its destructor where the tool ends by
    // exit() before it is complete.
    static qvcli::Output out(STDOUT_FILENO);
    static qvcli::OutputFile file;
    try {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        const int status = run(args, out, file);
        out.flush();
        // A message that could not be written is trouble.
        return qvcli::messages_failed() ? 2 : status;
    } catch (const UsageError &error) {
        // Nothing here allocates: a message that could not be made would
        // end the tool by std::terminate.
        flush_before_message(out);
        const Command *const command = error.command();
        qvcli::write_message({error.what(), "\nTry 'qvjson ", command ? command->name : "",
                              command ? " " : "", "--help'."});
    } catch (const std::bad_alloc &) {
        flush_before_message(out);
        qvcli::write_message("out of memory");
    } catch (const std::exception &error) {
        flush_before_message(out);
        qvcli::write_message(error.what());
    }
    file.discard();
    return 2;
}
