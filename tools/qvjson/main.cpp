// qvjson: the suite's coded values and times to and from their JSON texts,
// from the command line.  `qvjson --help` tells how.
#include "commands.h"
#include "values.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef QVJSON_VERSION
#  define QVJSON_VERSION "unknown"
#endif

namespace {

using qvcli::Command;
using qvcli::Invocation;
using qvcli::UsageError;

bool is_option(std::string_view arg)
{
    // "-" alone and a negative number such as -5 are values.
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// What the command line asks for: help, the version, or a command.
struct Request {
    bool help = false;
    bool version = false;
    Invocation invocation;
};

// The options of a command, anywhere among its operands, up to "--".
void parse_command_arguments(const std::vector<std::string_view> &args, std::size_t next,
                             Request &request)
{
    Invocation &invocation = request.invocation;
    const Command *const command = invocation.command;
    bool options_end = false;
    for (; next < args.size(); ++next) {
        const std::string_view arg = args[next];
        if (options_end || !is_option(arg)) {
            invocation.operands.emplace_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help" || arg == "-h") {
            request.help = true;
        } else if (arg == "--json") {
            invocation.json = true;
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
    for (; next < args.size() && is_option(args[next]); ++next) {
        const std::string_view arg = args[next];
        if (arg == "--help" || arg == "-h") {
            request.help = true;
        } else if (arg == "--version") {
            request.version = true;
        } else if (arg == "--json") {
            request.invocation.json = true;
        } else {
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
    parse_command_arguments(args, next + 1, request);
    return request;
}

int run(const std::vector<std::string_view> &args)
{
    try {
        const Request request = parse(args);
        if (request.help) {
            std::cout << qvcli::help_text(request.invocation.command);
            return 0;
        }
        if (request.version) {
            std::cout << "qvjson " QVJSON_VERSION "\n";
            return 0;
        }
        return request.invocation.command->run(request.invocation);
    } catch (const UsageError &error) {
        std::cout.flush();
        const std::string help = error.command() == nullptr
                                     ? "qvjson --help"
                                     : "qvjson " + std::string(error.command()->name) + " --help";
        std::cerr << "qvjson: " << error.what() << "\nTry '" << help << "'.\n";
        return 2;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        std::ios::sync_with_stdio(false);
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        int status = run(args);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "qvjson: cannot write standard output\n";
            status = 1;
        }
        return status;
    } catch (const std::bad_alloc &) {
        std::cerr << "qvjson: out of memory\n";
    } catch (const std::exception &error) {
        std::cerr << "qvjson: " << error.what() << '\n';
    }
    return 1;
}
