// SPDX-License-Identifier: MIT
// qvjson: the suite's coded values and times to and from their JSON texts,
// from the command line.  `qvjson --help` tells how.
#include "commands.h"
#include "io.h"
#include "values.h"

#include "qvjson.hpp"

#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qvcli::Command;
using qvcli::Invocation;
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

// What the command line asks for: help, the version, or a command.
struct Request {
    bool help = false;
    bool version = false;
    Invocation invocation;
};

// The options that mean the same before and after the command.
bool common_option(std::string_view arg, Request &request)
{
    if (arg == "--help" || arg == "-h") {
        request.help = true;
    } else if (arg == "--json") {
        request.invocation.json = true;
    } else if (arg == "--line-buffered") {
        request.invocation.line_buffered = true;
    } else {
        return false;
    }
    return true;
}

// The options of a command, anywhere among its operands, up to "--".
void parse_command_arguments(const std::vector<std::string_view> &args, std::size_t next,
                             bool options_end, Request &request)
{
    Invocation &invocation = request.invocation;
    const Command *const command = invocation.command;
    for (; next < args.size(); ++next) {
        const std::string_view arg = args[next];
        if (options_end || !is_option(arg)) {
            invocation.operands.emplace_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (common_option(arg, request)) {
            continue;
        } else if (command->takes_strict && arg == "--strict") {
            invocation.strict = true;
        } else if (command->takes_precision &&
                   (arg == "--precision" || arg.substr(0, 12) == "--precision=")) {
            std::string_view number;
            if (arg != "--precision") {
                number = arg.substr(12);
            } else if (next + 1 < args.size()) {
                number = args[++next];
            } else {
                throw UsageError("--precision needs a number of fraction digits", command);
            }
            const qvcli::Parsed<std::size_t> precision = qvcli::parse_precision(number);
            if (!precision.value)
                throw UsageError("--precision: " + precision.problem, command);
            invocation.precision = precision.value;
        } else {
            throw UsageError(std::string(command->name) + ": unknown option " + qvcli::quoted(arg),
                             command);
        }
    }
}

Request parse(const std::vector<std::string_view> &args)
{
    Request request;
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
        } else if (!common_option(arg, request)) {
            throw UsageError("unknown option " + qvcli::quoted(arg), nullptr);
        }
    }
    if (next == args.size()) {
        if (!request.help && !request.version)
            throw UsageError("missing COMMAND (one of " + qvcli::command_list() + ")", nullptr);
        return request;
    }
    request.invocation.command = qvcli::find_command(args[next]);
    if (request.invocation.command == nullptr) {
        throw UsageError("unknown command " + qvcli::quoted(args[next]) +
                             " (commands: " + qvcli::command_list() + ")",
                         nullptr);
    }
    parse_command_arguments(args, next + 1, options_end, request);
    return request;
}

int run(const std::vector<std::string_view> &args, qvcli::Output &out)
{
    const Request request = parse(args);
    out.set_line_buffered(request.invocation.line_buffered);
    if (request.help) {
        out.append(qvcli::help_text(request.invocation.command));
        return 0;
    }
    if (request.version) {
        out.append(version_text());
        return 0;
    }
    return request.invocation.command->run(request.invocation, out);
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
    // Static: the output's buffer is larger than is wise on the stack.
    static qvcli::Output out(STDOUT_FILENO);
    try {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        const int status = run(args, out);
        out.flush();
        return status;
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
    return 2;
}
