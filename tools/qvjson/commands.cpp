#include "commands.h"

#include "kinds.h"
#include "named.h"
#include "values.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

namespace qvcli {

namespace {

/* ---- Output -------------------------------------------------------------- */

void print(std::string_view line)
{
    std::cout << line << '\n';
}

// A message on standard error, after the results printed so far, so that
// the two streams read in order when they go to the same place.
void report(const std::string &message)
{
    std::cout.flush();
    std::cerr << "qvjson: " << message << '\n';
}

// The converted form of one value: the line plain output prints and the
// JSON value that --json prints; or, with a problem, why it did not convert.
struct Outcome {
    std::string plain;
    qvjson::json_ptr json;
    std::string problem;
};

Outcome converted(std::string plain, qvjson::json_ptr json)
{
    if (!json)
        throw std::bad_alloc();
    return {std::move(plain), std::move(json), {}};
}

Outcome failed(std::string problem)
{
    return {{}, nullptr, std::move(problem)};
}

/* ---- Values from the command line or standard input ---------------------- */

using Convert = std::function<Outcome(const std::string &)>;

// Converts each value and prints one line for it, the line of a value that
// did not convert empty (null with --json) so that the results stay in step
// with the values.  Returns the exit status: 1 if any value did not convert.
int convert_each(const Invocation &invocation, const std::vector<std::string> &values,
                 const std::string &context, const Convert &convert)
{
    bool all_converted = true;
    const auto convert_one = [&](const std::string &value, const std::string &where) {
        const Outcome outcome = convert(value);
        if (!outcome.problem.empty()) {
            all_converted = false;
            report(context + ": " + where + outcome.problem);
            print(invocation.json ? "null" : "");
        } else {
            print(invocation.json ? json_text(outcome.json.get()) : outcome.plain);
        }
    };

    if (!values.empty()) {
        for (const std::string &value : values)
            convert_one(value, "");
        return all_converted ? 0 : 1;
    }
    std::string line;
    for (unsigned long number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        convert_one(line, "line " + std::to_string(number) + ": ");
    }
    if (std::cin.bad()) {
        report(context + ": cannot read standard input");
        return 1;
    }
    return all_converted ? 0 : 1;
}

void expect_operands(const Invocation &invocation, std::size_t count)
{
    if (invocation.operands.size() > count) {
        throw UsageError("unexpected argument " + quoted(invocation.operands[count]),
                         invocation.command);
    }
}

// The kind named by the first operand.
const Kind &kind_operand(const Invocation &invocation)
{
    if (invocation.operands.empty())
        throw UsageError("missing KIND (one of " + kind_list() + ")", invocation.command);
    const std::string &name = invocation.operands.front();
    const Kind *const kind = find_kind(name);
    if (kind == nullptr) {
        throw UsageError("unknown kind " + quoted(name) + " (known kinds: " + kind_list() + ")",
                         invocation.command);
    }
    return *kind;
}

std::vector<std::string> values_after_kind(const Invocation &invocation)
{
    return {invocation.operands.begin() + 1, invocation.operands.end()};
}

/* ---- Commands ------------------------------------------------------------ */

int run_kinds(const Invocation &invocation)
{
    expect_operands(invocation, 0);
    for (const Kind &kind : kinds()) {
        const std::string name(kind.name);
        print(invocation.json ? json_text(qvjson::json_ptr(json_string(name.c_str())).get())
                              : name);
    }
    return 0;
}

int run_names(const Invocation &invocation)
{
    const Kind &kind = kind_operand(invocation);
    expect_operands(invocation, 1);
    for (const auto &[code, name] : names(kind)) {
        if (invocation.json) {
            const qvjson::json_ptr row(json_object());
            if (!row || json_object_set_new(row.get(), "code", json_integer(code)) != 0 ||
                json_object_set_new(row.get(), "name", json_string(name.c_str())) != 0)
                throw std::bad_alloc();
            print(json_text(row.get()));
        } else {
            print(std::to_string(code) + "\t" + name);
        }
    }
    return 0;
}

int run_encode(const Invocation &invocation)
{
    const Kind &kind = kind_operand(invocation);
    return convert_each(invocation, values_after_kind(invocation),
                        "encode " + std::string(kind.name), [&kind](const std::string &value) {
                            const Parsed<int> code = parse_code(value);
                            if (!code.value)
                                return failed(code.problem);
                            qvjson::json_ptr json = kind.encode(*code.value);
                            std::string text(qvjson::text(json.get()).value_or(""));
                            return converted(std::move(text), std::move(json));
                        });
}

int run_decode(const Invocation &invocation)
{
    const Kind &kind = kind_operand(invocation);
    return convert_each(
        invocation, values_after_kind(invocation), "decode " + std::string(kind.name),
        [&kind](const std::string &value) {
            const Parsed<qvjson::json_ptr> text = parse_text(value);
            if (!text.value)
                return failed(text.problem);
            const std::optional<int> code = recognised_code(kind, text.value->get());
            if (!code) {
                return failed(quoted(*qvjson::text(text.value->get())) + " is neither a name of " +
                              std::string(kind.name) +
                              " nor an unknown-value form (\"UnknownValue <code>\"); the library "
                              "reads it as the fallback code " +
                              std::to_string(kind.decode(text.value->get())));
            }
            return converted(std::to_string(*code), qvjson::json_ptr(json_integer(*code)));
        });
}

int run_time(const Invocation &invocation)
{
    const std::size_t precision = invocation.precision.value_or(0);
    return convert_each(
        invocation, invocation.operands, "time", [precision](const std::string &value) {
            const Parsed<struct timeval> tv = parse_seconds(value);
            if (!tv.value)
                return failed(tv.problem);
            qvjson::json_ptr json = qvjson::timestamp(*tv.value, precision);
            if (!json)
                return failed(quoted(value) + " has no timestamp text: its year is beyond int");
            std::string text(qvjson::text(json.get()).value_or(""));
            return converted(std::move(text), std::move(json));
        });
}

int run_parse_time(const Invocation &invocation)
{
    return convert_each(
        invocation, invocation.operands, "parse-time", [](const std::string &value) {
            const Parsed<qvjson::json_ptr> text = parse_text(value);
            if (!text.value)
                return failed(text.problem);
            const std::optional<struct timeval> tv = qvjson::timestamp_value(text.value->get());
            if (!tv) {
                return failed(quoted(*qvjson::text(text.value->get())) +
                              " is not a timestamp text (YYYY-MM-DD HH:MM:SS[.FRACTION] UTC, "
                              "such as \"2013-06-01 12:00:00.250 UTC\")");
            }
            qvjson::json_ptr json(json_object());
            if (!json || json_object_set_new(json.get(), "tv_sec", json_integer(tv->tv_sec)) != 0 ||
                json_object_set_new(json.get(), "tv_usec", json_integer(tv->tv_usec)) != 0)
                throw std::bad_alloc();
            return converted(seconds_text(*tv), std::move(json));
        });
}

int run_status(const Invocation &invocation)
{
    return convert_each(invocation, invocation.operands, "status", [](const std::string &value) {
        const Parsed<int> code = parse_code(value);
        if (!code.value)
            return failed(code.problem);
        qvjson::json_ptr json = qvjson::ec_status(*code.value);
        if (!json)
            return failed("the message of status " + value + " is not valid UTF-8");
        std::string text(qvjson::text(json.get()).value_or(""));
        return converted(std::move(text), std::move(json));
    });
}

int run_demo(const Invocation &invocation);

int run_help(const Invocation &invocation)
{
    expect_operands(invocation, 1);
    const Command *command = nullptr;
    if (!invocation.operands.empty()) {
        command = find_command(invocation.operands.front());
        if (command == nullptr) {
            throw UsageError("unknown command " + quoted(invocation.operands.front()) +
                                 " (commands: " + command_list() + ")",
                             invocation.command);
        }
    }
    std::cout << help_text(command);
    return 0;
}

/* ---- The round of a job record ------------------------------------------- */

// Stores a new value under key; the record takes over the reference.
void put(const qvjson::json_ptr &record, const char *key, qvjson::json_ptr value)
{
    if (!value || json_object_set_new(record.get(), key, value.release()) != 0)
        throw std::bad_alloc();
}

qvjson::json_ptr timeval_json(const struct timeval &tv)
{
    qvjson::json_ptr json(json_object());
    if (!json)
        throw std::bad_alloc();
    put(json, "tv_sec", qvjson::json_ptr(json_integer(tv.tv_sec)));
    put(json, "tv_usec", qvjson::json_ptr(json_integer(tv.tv_usec)));
    return json;
}

int run_demo(const Invocation &invocation)
{
    expect_operands(invocation, 0);

    // A component reports a backup job, active since 2013-06-01 12:00:00.25.
    const int job_type = 0;
    const int job_state = 1;
    const struct timeval start = {1370088000, 250000};
    const qvjson::json_ptr record(json_object());
    if (!record)
        throw std::bad_alloc();
    put(record, "job_type", qvjson::job_type(job_type));
    put(record, "job_state", qvjson::job_state(job_state));
    put(record, "start_time", qvjson::timestamp(start, 3));

    // A reader of the document takes the codes and the time back.
    const int type_read = qvjson::job_type_value(json_object_get(record.get(), "job_type"));
    const int state_read = qvjson::job_state_value(json_object_get(record.get(), "job_state"));
    const std::optional<struct timeval> start_read =
        qvjson::timestamp_value(json_object_get(record.get(), "start_time"));

    if (invocation.json) {
        const qvjson::json_ptr round(json_object());
        const qvjson::json_ptr read_back(json_object());
        if (!round || !read_back)
            throw std::bad_alloc();
        put(read_back, "job_type", qvjson::json_ptr(json_integer(type_read)));
        put(read_back, "job_state", qvjson::json_ptr(json_integer(state_read)));
        put(read_back, "start_time",
            start_read ? timeval_json(*start_read) : qvjson::json_ptr(json_null()));
        put(round, "record", qvjson::json_ptr(json_incref(record.get())));
        put(round, "read_back", qvjson::json_ptr(json_incref(read_back.get())));
        print(json_text(round.get()));
    } else {
        const std::unique_ptr<char, void (*)(void *)> document(
            json_dumps(record.get(), JSON_INDENT(2) | JSON_PRESERVE_ORDER), std::free);
        if (!document)
            throw std::bad_alloc();
        print(document.get());
        print("job_type   = " + std::to_string(type_read));
        print("job_state  = " + std::to_string(state_read));
        print("start_time = " + (start_read ? seconds_text(*start_read) : "(does not read)"));
    }

    // At precision 3 the start time keeps its 250 ms exactly.
    if (type_read != job_type || state_read != job_state || !start_read ||
        start_read->tv_sec != start.tv_sec || start_read->tv_usec != start.tv_usec) {
        report("demo: the record did not read back as it was written");
        return 1;
    }
    return 0;
}

/* ---- Help ------------------------------------------------------------------ */

constexpr std::string_view tool_usage = "Usage: qvjson [--json] COMMAND [ARGUMENT...]\n"
                                        "       qvjson --help | --version\n";

constexpr std::string_view tool_details =
    "Converts the backup suite's coded values and times to and from the texts that\n"
    "libqvjson writes into JSON records, one result a line.\n";

constexpr std::string_view tool_closing =
    "Where a command takes values and none is given, it reads them from standard\n"
    "input, one a line.\n"
    "\n"
    "Options:\n"
    "  --json      print each result as JSON, one value a line\n"
    "  -h, --help  print help: the tool's, or after a command that command's\n"
    "  --version   print the version\n"
    "\n"
    "Exit status: 0 when every value converted; 1 when a value did not convert\n"
    "(the others are still converted, and its line is left empty, or null with\n"
    "--json); 2 for a usage error.\n";

}  // namespace

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        {"kinds", "kinds [--json]", "kinds", "list the kinds of coded value",
         "Lists the kinds of coded value, one a line, named by their converters' stems:\n"
         "job_state is converted by json_job_state and json_job_state_value.\n",
         false, run_kinds},
        {"names", "names KIND [--json]", "names KIND", "list a kind's codes and names",
         "Lists the codes of KIND that have a name, reserved codes included, in order of\n"
         "code: the code, a tab and the name; with --json one object a line, such as\n"
         "{\"code\":1,\"name\":\"Active\"}.  Every other code is written as\n"
         "\"UnknownValue <code>\".\n",
         false, run_names},
        {"encode", "encode KIND [--json] [CODE...]", "encode KIND [CODE...]",
         "print the text of each code",
         "Prints the text that KIND's converter writes for each CODE: its name, or\n"
         "\"UnknownValue <code>\" where the kind has no name for it.  A CODE is a decimal\n"
         "integer within int; with no CODE, each line of standard input is one.  With\n"
         "--json each text is printed as a JSON string.\n",
         false, run_encode},
        {"decode", "decode KIND [--json] [TEXT...]", "decode KIND [TEXT...]",
         "print the code of each name or unknown-value form",
         "Prints the code that KIND's reverse converter reads from each TEXT.  A TEXT\n"
         "that starts with a double quote is a JSON string literal; any other is taken\n"
         "as it stands, so Active and '\"Active\"' are the same.  With no TEXT, each line\n"
         "of standard input is one.\n"
         "\n"
         "A TEXT converts when it is a name of KIND, reserved names included, or an\n"
         "unknown-value form: \"UnknownValue \" and a number.  Any other text does not\n"
         "convert; the library reads it as the kind's fallback code (-1, or 0 for\n"
         "retry_reason), which the message names.\n",
         false, run_decode},
        {"time", "time [--precision N] [--json] [SECONDS[.FRACTION]...]",
         "time [--precision N] [SECONDS[.FRACTION]...]", "print the timestamp text of each time",
         "Prints the timestamp text of each time, given in seconds since\n"
         "1970-01-01 00:00:00 UTC (negative before it) with an optional decimal\n"
         "fraction: 1370088000.25 is 2013-06-01 12:00:00.25 UTC.  Fraction digits after\n"
         "the sixth are dropped.  With no time, each line of standard input is one.\n"
         "\n"
         "  --precision N  fraction digits to write: 0 (the default) for none, above 6\n"
         "                 means 6; the fraction is cut, never rounded\n",
         true, run_time},
        {"parse-time", "parse-time [--json] [TEXT...]", "parse-time [TEXT...]",
         "print the time of each timestamp text, in seconds",
         "Reads each timestamp text, such as \"2013-06-01 12:00:00.250 UTC\", and prints\n"
         "the time in seconds since the epoch with six fraction digits\n"
         "(1370088000.250000), the form that `qvjson time` reads; with --json one object\n"
         "a line, {\"tv_sec\":1370088000,\"tv_usec\":250000}.  A TEXT that starts with a\n"
         "double quote is a JSON string literal.  With no TEXT, each line of standard\n"
         "input is one.\n",
         false, run_parse_time},
        {"status", "status [--json] [CODE...]", "status [CODE...]",
         "print the message text of each status code",
         "Prints the message text of each status CODE, or \"UnknownValue <code>\" for a\n"
         "code without a message.  With no CODE, each line of standard input is one.\n",
         false, run_status},
        {"demo", "demo [--json]", "demo", "run the round of a job record",
         "Runs the round of a job record: writes job type 0, job state 1 and the start\n"
         "time 1370088000.25 at precision 3 into a JSON object, prints it, then reads the\n"
         "three members back with the reverse converters and prints what they give.\n"
         "Exits with 1 if a member does not read back as it was written.\n",
         false, run_demo},
        {"help", "help [COMMAND]", "help [COMMAND]", "print this help, or a command's",
         "Prints the help of COMMAND, or of the tool.\n", false, run_help},
    };
    return all;
}

const Command *find_command(std::string_view name)
{
    return find_named(commands(), name);
}

std::string command_list()
{
    return name_list(commands());
}

std::string help_text(const Command *command)
{
    if (command != nullptr) {
        return "Usage: qvjson " + std::string(command->usage) + "\n\n" +
               std::string(command->details);
    }

    std::string text = std::string(tool_usage) + "\n" + std::string(tool_details) + "\nCommands:\n";
    for (const Command &entry : commands()) {
        std::string line = "  " + std::string(entry.synopsis);
        constexpr std::size_t column = 32;
        if (line.size() + 2 > column) {
            line += "\n" + std::string(column, ' ');
        } else {
            line.append(column - line.size(), ' ');
        }
        text += line + std::string(entry.summary) + "\n";
    }
    return text + "\n" + std::string(tool_closing);
}

}  // namespace qvcli
