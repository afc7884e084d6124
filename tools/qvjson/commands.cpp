/* SPDX-License-Identifier: MIT */
#include "commands.h"

#include "fieldmap.h"
#include "io.h"
#include "kinds.h"
#include "memo.h"
#include "named.h"
#include "options.h"
#include "records.h"
#include "schema.h"
#include "statuses.h"
#include "values.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace qvcli {

namespace {

/* ---- Messages --------------------------------------------------------------- */

// The messages about the values of one command: each names the command
// (context), the line of standard input it is about, and is written after
// the results printed so far, so that the two streams read in order when
// they go to the same place.
class Report {
  public:
    // Report keeps a reference to out and copies no results, so the Output must outlive it.
    // convert_each meets this by making the Report a local of its own call.
    Report(Output &out, std::string context, bool strict)
        : out_(out), context_(std::move(context)), strict_(strict)
    {
    }

    // The line of standard input the next messages are about; 0 for a value
    // from the command line.
    void set_line(unsigned long number) noexcept { line_ = number; }

    // A value that does not convert; false, for the converter to return.
    bool problem(const std::string &text)
    {
        // The flag is set here and nowhere cleared, so one refused value decides the exit status
        // even when every later value converts. A plain warning leaves it alone.
        failed_ = true;
        write(text);
        return false;
    }
    // A value that converts with a warning; with --strict a value that
    // does not.  False where the converter is to return false.
    bool warning(const std::string &text)
    {
        // Under --strict the warning goes through problem(), which marks the run as failed and
        // returns false. Converters therefore test the result and return false at once, before
        // they append anything for the value.
        if (strict_)
            return problem(text + " (refused with --strict)");
        // The "warning: " prefix belongs to values that still convert. A value refused under
        // --strict carries the closing note instead, so the two can be told apart in the messages.
        write("warning: " + text);
        return true;
    }

    // Read once the last value is done; before that it speaks only for the values seen so far.
    bool failed() const noexcept { return failed_; }

  private:
    void write(const std::string &text)
    {
        // Results still held in the buffer must go out before the message, or a message about the
        // third value could appear ahead of the first two results on a shared terminal.
        out_.flush();
        std::string message = context_ + ": ";
        if (line_ != 0)
            message += "line " + std::to_string(line_) + ": ";
        write_message(message + text);
    }

    Output &out_;
    std::string context_;
    bool strict_;
    // Starts at 0 and stays there unless set_line() is called, which convert_each does only while
    // it reads standard input.
    unsigned long line_ = 0;
    bool failed_ = false;
};

/* ---- Values from the command line or standard input ---------------------- */

// Converts each value and prints one line for it.  convert(value, out,
// report) appends the value's result to out and returns true, or reports
// the problem and returns false; the line of such a value is left empty
// (null with --json), so that the results stay in step with the values.
// The exit status: 1 if any value did not convert.
template <typename Convert>
int convert_each(const Invocation &invocation, const std::vector<std::string> &values, Output &out,
                 std::string context, Convert convert)
{
    // One Report serves the whole run, so its failure flag gathers the outcome of all values.
    Report report(out, std::move(context), invocation.strict);
    // Handles one value from either source and ends exactly one output line for it, whatever the
    // outcome. The converter must append nothing before it returns false, because the placeholder
    // below is added after whatever is already on the line.
    const auto convert_one = [&](const Line &line) {
        bool converted = false;
        // The length is tested before the converter runs, so an overlong value never reaches it.
        // It is reported with its length, counts as not converted and gets its placeholder line
        // like any other refused value.
        if (line.too_long()) {
            report.problem(quoted(line.text, line.length) + " is longer than a line may be (" +
                           std::to_string(line_max) + " bytes)");
        } else {
            converted = convert(line.text, out, report);
        }
        // Keeps result N beside value N: with --json the placeholder is the word null, so each
        // line is still a JSON value, and otherwise the line holds nothing but its end.
        if (!converted)
            out.append(invocation.json ? "null" : "");
        out.end_line();
    };

    // Values given as arguments win, and standard input is then not read at all. An empty list is
    // what selects standard input, so a caller that passes no values by mistake would leave the
    // tool waiting for input.
    if (!values.empty()) {
        for (const std::string &value : values)
            convert_one({value, value.size()});
    } else {
        // The reader is handed out as well, since results are to be written whenever the tool is
        // about to wait for more input, as the help text promises to programs that converse with
        // it line by line.
        Input input(STDIN_FILENO, out);
        Line line;
        // Counting starts at 1 and includes lines that fail to convert, so the number in a message
        // is the position in the input and also the position of its result in the output. The one
        // Line is filled again on each pass, so a converter must not keep a view of its text.
        for (unsigned long number = 1; input.next(line); ++number) {
            report.set_line(number);
            convert_one(line);
        }
    }
    // Refused values do not stop the loop; they show up here as status 1. Trouble such as
    // exhausted memory leaves as an exception and does not reach this line.
    return report.failed() ? 1 : 0;
}

// Checks the upper bound only. A missing operand is the concern of the command, as kind_operand()
// does for KIND.
void expect_operands(const Invocation &invocation, std::size_t count)
{
    // When there are more operands than count, index count is the first surplus one. With count 1
    // and the operands "job_state extra", operands[1] is "extra", and that is the argument the
    // message names.
    if (invocation.operands.size() > count) {
        throw UsageError("unexpected argument " + quoted(invocation.operands[count]),
                         invocation.command);
    }
}

// The kind named by the first operand.
const qvjson::kind &kind_operand(const Invocation &invocation)
{
    // This test must stay ahead of front(), which is undefined on an empty vector. It also lets
    // values_after_kind() rely on at least one operand once this function has returned.
    if (invocation.operands.empty())
        throw UsageError("missing KIND (one of " + kind_list() + ")", invocation.command);
    const std::string &name = invocation.operands.front();
    const qvjson::kind *const kind = find_kind(name);
    // An unknown name ends the command with a usage error before any value is read or any result
    // printed, and the message lists the kinds that would be accepted.
    if (kind == nullptr) {
        throw UsageError("unknown kind " + quoted(name) + " (known kinds: " + kind_list() + ")",
                         invocation.command);
    }
    return *kind;
}

// Call this after kind_operand(), which throws when there is no operand; begin() + 1 would
// otherwise run past the end. If KIND stands alone the result is an empty vector, which makes
// convert_each read standard input.
std::vector<std::string> values_after_kind(const Invocation &invocation)
{
    return {invocation.operands.begin() + 1, invocation.operands.end()};
}

// Appends a text and ends the line, so the text passed in should not bring its own final newline.
// An indented JSON document may hold line breaks inside and is still passed as one text.
void print(Output &out, std::string_view line)
{
    out.append(line);
    out.end_line();
}

/* ---- Commands ------------------------------------------------------------ */

int run_kinds(const Invocation &invocation, Output &out)
{
    expect_operands(invocation, 0);
    for (const qvjson::kind &kind : kinds()) {
        // The copy gives a null-terminated string for json_string(), which takes no length. The
        // same copy is printed as it is without --json.
        const std::string name(kind.name);
        if (invocation.json) {
            // json_string() returns null when it cannot make the string. For these fixed names
            // that is treated as exhausted memory.
            const qvjson::json_ptr text(json_string(name.c_str()));
            if (!text)
                throw std::bad_alloc();
            print(out, json_text(text.get()));
        } else {
            print(out, name);
        }
    }
    return 0;
}

// A line of names: the code and its text, "CODE\tTEXT", or with --json
// {"code":CODE,"name":TEXT}.
void print_name(Output &out, bool json, int code, std::string_view text)
{
    // The JSON row is a fresh object for each name and is freed at the end of this branch. Code 1
    // of job_state gives {"code":1,"name":"Active"} here, and 1, a tab and Active in the other
    // branch.
    if (json) {
        const qvjson::json_ptr row = checked(json_object());
        put(row, "code", qvjson::json_ptr(json_integer(code)));
        // The length is passed explicitly because text is a string_view, which need not end in a
        // null character.
        put(row, "name", qvjson::json_ptr(json_stringn(text.data(), text.size())));
        print(out, json_text(row.get()));
    } else {
        out.append(decimal(code).view());
        out.append('\t');
        print(out, text);
    }
}

// The status codes that have a message, as names lists a kind's.
int run_status_names(const Invocation &invocation, Output &out)
{
    for (const StatusText &status : status_texts())
        print_name(out, invocation.json, status.code, status.text);
    return 0;
}

// The operand "status" is matched before the lookup of kinds, so it would hide a kind of the same
// name. Both paths allow one operand and print through print_name(), which keeps their output in
// one format.
int run_names(const Invocation &invocation, Output &out)
{
    if (!invocation.operands.empty() && invocation.operands.front() == "status") {
        expect_operands(invocation, 1);
        return run_status_names(invocation, out);
    }
    // The kind is resolved before the surplus check, so for an unknown kind followed by an extra
    // argument the message is about the kind.
    const qvjson::kind &kind = kind_operand(invocation);
    expect_operands(invocation, 1);
    for (const qvjson_name &name : kind.names())
        print_name(out, invocation.json, name.code, qvjson::name_text(name));
    return 0;
}

// The converter holds texts by reference. That works because convert_each returns before this
// function does, and no copy of the converter is kept beyond the call.
int run_encode(const Invocation &invocation, Output &out)
{
    const qvjson::kind &kind = kind_operand(invocation);
    // Built once for the run and asked again for each value, so the kind's encoder and the choice
    // of JSON are fixed here. The lines it hands out are already in their final form, which is why
    // the converter below has no JSON branch.
    CodeTexts texts(kind.encode, invocation.json);
    return convert_each(invocation, values_after_kind(invocation), out,
                        "encode " + std::string(kind.name),
                        [&texts](std::string_view value, Output &result, Report &report) {
                            // A value that is no decimal integer within int stops here with the
                            // parser's own explanation, before the kind is consulted.
                            const Parsed<int> code = parse_code(value);
                            if (!code.value)
                                return report.problem(code.problem);
                            const std::string *const line = texts.line(*code.value);
                            // A null line counts as exhausted memory here, because every code has
                            // a text: its name, or the unknown-value form. run_status treats null
                            // differently and reports the code as a value that does not convert.
                            if (line == nullptr)
                                throw std::bad_alloc();
                            result.append(*line);
                            return true;
                        });
}

// Each text is tried in steps: the memo, then parsing to a JSON string, then the kind's parser,
// then the check for a number outside int. Only a text that passes all of them without a warning
// is remembered.
int run_decode(const Invocation &invocation, Output &out)
{
    const qvjson::kind &kind = kind_operand(invocation);
    // Maps texts already converted in this run to their codes, so that repeated names skip the
    // parsing. It belongs to a single kind; sharing it between kinds would give wrong codes, since
    // the same text may have another code there.
    Memo memo;
    return convert_each(
        invocation, values_after_kind(invocation), out, "decode " + std::string(kind.name),
        [&kind, &memo](std::string_view value, Output &result, Report &report) {
            // The key is the text as typed, so Active and "Active" in double quotes are separate
            // entries with the same code. A hit needs no message, because nothing that warned or
            // failed was ever added.
            if (const std::optional<int> known = memo.find(value)) {
                result.append(decimal(*known).view());
                return true;
            }
            const Parsed<qvjson::json_ptr> text = parse_text(value);
            if (!text.value)
                return report.problem(text.problem);
            // A borrowed pointer: text owns the JSON string, and the pointer and the views taken
            // from it are valid only until the converter returns.
            const json_t *const json = text.value->get();
            // kind.parse gives no value for a text it does not recognise, whereas kind.decode
            // answers with the fallback code. Using decode alone would make a misspelt name look
            // like a real result, so decode serves the message only.
            const std::optional<int> code = kind.parse(json);
            if (!code) {
                return report.problem(quoted(*qvjson::text(json)) + " is neither a name of " +
                                      std::string(kind.name) +
                                      " nor an unknown-value form (\"UnknownValue <code>\"); the "
                                      "library reads it as the fallback code " +
                                      std::to_string(kind.decode(json)));
            }
            // Tells a plain name or an ordinary unknown-value form from one whose number does not
            // fit an int. "UnknownValue 4294967297" is 2^32 + 1, so its low 32 bits give the code
            // 1, and the user is warned about the change.
            const UnknownForm form = read_unknown_form(json_string_value(json));
            if (form.whole && form.beyond_int) {
                if (!report.warning(low_bits_warning(*qvjson::text(json), form, *code)))
                    return false;
            } else {
                // Texts that warn are kept out of the memo on purpose: a hit returns before the
                // warning, so a second occurrence would pass in silence, and its warning with its
                // line number would be lost.
                memo.add(value, *code);
            }
            result.append(decimal(*code).view());
            return true;
        });
}

// The operands are the values themselves, with no KIND before them, so all of them go to
// convert_each. Precision and the JSON flag are copied into the converter.
int run_time(const Invocation &invocation, Output &out)
{
    // As many fraction digits as typed, unless told.
    const Precision precision = invocation.precision.value_or(Precision{true, 0});
    const bool json = invocation.json;
    return convert_each(
        invocation, invocation.operands, out, "time",
        [precision, json](std::string_view value, Output &result, Report &report) {
            // The parsed value carries both the time and the number of fraction digits typed. The
            // count is needed because the time alone cannot tell 1.5 from 1.500.
            const Parsed<Seconds> time = parse_seconds(value);
            if (!time.value)
                return report.problem(time.problem);
            // With the default precision, 1370088000.25 has two fraction digits and gives
            // "2013-06-01 12:00:00.25 UTC"; with --precision 3 the same time ends in .250 UTC.
            const Stamp stamp = timestamp_text(
                time.value->tv, precision.keep ? time.value->fraction_digits : precision.digits);
            // A stamp without text has no result to print, so this is a refusal with or without
            // --strict. It must come before the text is read further down.
            if (!stamp.text)
                return report.problem(quoted(value) + stamp.problem);
            // The text exists but may not be read back, as for a year beyond 9999. The test stands
            // before the first append, so that a refusal under --strict leaves the line clean for
            // its placeholder.
            if (!stamp.warning.empty() && !report.warning(quoted(value) + stamp.warning))
                return false;
            // A view into the string that stamp owns, so it must be used before the converter
            // returns.
            const std::string_view text = *qvjson::text(stamp.text);
            // Digits, blanks, '-', ':', '.' and letters: a JSON string as it stands.
            if (json)
                result.append('"');
            result.append(text);
            if (json)
                result.append('"');
            return true;
        });
}

// The reverse of run_time, with a different default: six digits are printed whatever the text has,
// so that no microsecond is lost and the output has one fixed form.
int run_parse_time(const Invocation &invocation, Output &out)
{
    // Six fraction digits, unless told.
    const Precision precision = invocation.precision.value_or(Precision{false, 6});
    const bool json = invocation.json;
    return convert_each(invocation, invocation.operands, out, "parse-time",
                        [precision, json](std::string_view value, Output &result, Report &report) {
                            const Parsed<qvjson::json_ptr> text = parse_text(value);
                            if (!text.value)
                                return report.problem(text.problem);
                            // Views the bytes held by text, after any JSON quoting has been
                            // undone. Messages and the digit count below therefore deal with the
                            // timestamp itself.
                            const std::string_view timestamp = *qvjson::text(*text.value);
                            const std::optional<struct timeval> tv =
                                qvjson::timestamp_value(*text.value);
                            // The reader says only that it cannot take the text; refusal_of()
                            // looks at the text again to supply the reason for the message.
                            if (!tv) {
                                return report.problem(quoted(timestamp) + refusal_of(timestamp));
                            }
                            // The note is empty when the text says what the reader made of it. For
                            // 2013-02-30 it is not: February 2013 has 28 days, so the reader
                            // carries the date over to 2 March, and the user sees a warning or,
                            // with --strict, a refusal.
                            const std::string carried = carry_note(timestamp, tv->tv_sec);
                            if (!carried.empty() && !report.warning(carried))
                                return false;
                            // With keep set, the digits of the timestamp text decide, not those of
                            // the time read from it, which has no record of trailing zeros.
                            const std::size_t places =
                                precision.keep ? fraction_digits(timestamp) : precision.digits;
                            if (json) {
                                // Limited to six because tv_usec counts microseconds and has no
                                // finer digit. The object always holds both members as integers,
                                // so precision changes the value of tv_usec and not the shape of
                                // the line.
                                const struct timeval cut = cut_to(*tv, places < 6 ? places : 6);
                                result.append("{\"tv_sec\":");
                                result.append(decimal(cut.tv_sec).view());
                                result.append(",\"tv_usec\":");
                                result.append(decimal(cut.tv_usec).view());
                                result.append('}');
                            } else {
                                result.append(seconds_text(*tv, places).view());
                            }
                            return true;
                        });
}

// Follows run_encode with the status converter in place of a kind's, and needs no KIND operand.
// Every operand is therefore a code.
int run_status(const Invocation &invocation, Output &out)
{
    CodeTexts texts(qvjson::ec_status, invocation.json);
    return convert_each(invocation, invocation.operands, out, "status",
                        [&texts](std::string_view value, Output &result, Report &report) {
                            const Parsed<int> code = parse_code(value);
                            if (!code.value)
                                return report.problem(code.problem);
                            const std::string *const line = texts.line(*code.value);
                            // Unlike in run_encode, a null line here is about the value: it is
                            // reported with its code, the run goes on, and the exit status becomes
                            // 1.
                            if (line == nullptr)
                                return report.problem(no_status_text(*code.value));
                            result.append(*line);
                            return true;
                        });
}

// The schema of a record under the field map of --map and --field, or with
// neither the document of the texts.
qvjson::json_ptr schema_asked(const Invocation &invocation)
{
    // Maps and fields are gathered in separate lists, each in the order given. How --map and
    // --field were interleaved on the command line is not kept.
    std::vector<std::string> maps;
    std::vector<std::string> fields;
    bool require = false;
    // Options are recognised by the address of their Option object, not by name. A copy of such an
    // object in an option list would match none of these tests and be passed over.
    for (const auto &[option, value] : invocation.options) {
        if (option == &map_option) {
            maps.push_back(value);
        } else if (option == &field_option) {
            fields.push_back(value);
        } else if (option == &require_option) {
            require = true;
        }
    }
    // Tests the options, not the map read from them, so a map file that was named still leads to a
    // record schema and not to the general document.
    if (maps.empty() && fields.empty()) {
        if (require) {
            throw UsageError("--require needs a field map: --field PATH=KIND or --map MAPFILE",
                             invocation.command);
        }
        return schema_document();
    }
    // From here on the whole map is checked before the schema is built, so a bad PATH ends the
    // command with nothing printed.
    const std::vector<Field> map = read_field_map(maps, fields, invocation.command);
    for (const Field &field : map) {
        for (const std::string &token : field.path.tokens) {
            std::size_t index = 0;
            // Tokens become member names in a JSON document, whose strings must be valid UTF-8.
            // Checking here gives a message that names the path; jansson itself would only fail to
            // build the string.
            if (!utf8_valid(token)) {
                throw UsageError("PATH " + quoted(token) +
                                     " is not valid UTF-8, as a member "
                                     "name of a schema must be",
                                 invocation.command);
            }
            // Index N needs an entry for each of the positions before it, so a large index would
            // make the document grow without any more fields in the map. The limit itself is still
            // accepted. The second test relies on array_index() having filled index, hence the
            // order.
            if (detail::array_index(token, index) && index > record_schema_index_max) {
                throw UsageError("PATH " + quoted(token) + ": an index above " +
                                     std::to_string(record_schema_index_max) +
                                     " has no schema (each index below it is written out)",
                                 invocation.command);
            }
        }
    }
    return record_schema(map, require);
}

int run_schema(const Invocation &invocation, Output &out)
{
    // The schema is kept alive by a temporary until print() has returned, so the text is made from
    // a live document. Member order is preserved in both layouts, and --json changes only the
    // white space.
    expect_operands(invocation, 0);
    // With --json, as every JSON result, on one line.
    print(out, json_text(schema_asked(invocation).get(),
                         (invocation.json ? JSON_COMPACT : JSON_INDENT(2)) | JSON_PRESERVE_ORDER));
    return 0;
}

int run_demo(const Invocation &invocation, Output &out);

int run_help(const Invocation &invocation, Output &out)
{
    expect_operands(invocation, 1);
    // Null stands for the tool itself: with no operand it reaches help_text() unchanged and
    // selects the general help.
    const Command *command = nullptr;
    if (!invocation.operands.empty()) {
        // find_command() gives null for an unknown name. That must be caught here, since
        // help_text() would take the null as a request for the general help and hide the mistake.
        command = find_command(invocation.operands.front());
        // The tool's help lists the commands.
        if (command == nullptr) {
            throw UsageError("unknown command " + quoted(invocation.operands.front()) +
                                 " (commands: " + command_list() + ")",
                             nullptr);
        }
    }
    out.append(help_text(command));
    return 0;
}

/* ---- The round of a job record ------------------------------------------- */

qvjson::json_ptr timeval_json(const struct timeval &tv)
{
    // Gives the same two members that parse-time prints with --json, but as an object, so that
    // run_demo can place it inside another.
    qvjson::json_ptr json(json_object());
    if (!json)
        throw std::bad_alloc();
    put(json, "tv_sec", qvjson::json_ptr(json_integer(tv.tv_sec)));
    put(json, "tv_usec", qvjson::json_ptr(json_integer(tv.tv_usec)));
    return json;
}

// Writes three members, reads them back from the same object, prints both sides and only then
// compares. The output is therefore complete even when the comparison fails.
int run_demo(const Invocation &invocation, Output &out)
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
    // Three digits are enough for this time: 250000 microseconds are 250 milliseconds, so the text
    // ends in .250 and nothing is cut off. A start such as 250400 would not survive precision 3,
    // and the comparison at the end would fail.
    put(record, "start_time", qvjson::timestamp(start, 3));

    // A reader of the document takes the codes and the time back.
    const int type_read = qvjson::job_type_value(json_object_get(record.get(), "job_type"));
    // json_object_get() lends its reference, so the result is not wrapped in a json_ptr; doing so
    // would release a member that record still owns.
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
        // A time that does not read back becomes JSON null, which keeps the member present. The
        // plain output says "(does not read)" in the same case.
        put(read_back, "start_time",
            start_read ? timeval_json(*start_read) : qvjson::json_ptr(json_null()));
        // The json_ptr given to put() carries a reference of its own, while record releases
        // another when it goes out of scope. The extra json_incref() pays for the second; without
        // it the object would be released once too often.
        put(round, "record", qvjson::json_ptr(json_incref(record.get())));
        put(round, "read_back", qvjson::json_ptr(json_incref(read_back.get())));
        print(out, json_text(round.get()));
    } else {
        print(out, json_text(record.get(), JSON_INDENT(2) | JSON_PRESERVE_ORDER));
        print(out, "job_type   = " + std::to_string(type_read));
        print(out, "job_state  = " + std::to_string(state_read));
        print(out, "start_time = " + (start_read ? std::string(seconds_text(*start_read).view())
                                                 : std::string("(does not read)")));
    }

    // At precision 3 the start time keeps its 250 ms exactly.
    if (type_read != job_type || state_read != job_state || !start_read ||
        start_read->tv_sec != start.tv_sec || start_read->tv_usec != start.tv_usec) {
        // As in Report, the printed results must leave the buffer before the message is written,
        // so that the two streams read in order.
        out.flush();
        write_message("demo: the record did not read back as it was written");
        return 1;
    }
    return 0;
}

/* ---- Help ------------------------------------------------------------------ */

constexpr std::string_view tool_usage = "Usage: qvjson [OPTION...] COMMAND [ARGUMENT...]\n"
                                        "       qvjson --help | --version\n";

constexpr std::string_view tool_details =
    "Converts the backup suite's coded values and times to and from the texts that\n"
    "libqvjson writes into JSON records, one result a line.\n";

// Shown in the general help. It describes what convert_each does with an empty list of values, and
// programs that converse with the tool line by line depend on the promise about waiting.
constexpr std::string_view tool_input =
    "Where a command takes values and none is given, it reads them from standard\n"
    "input, one a line.  Results are written in large blocks, and whenever the\n"
    "tool is about to wait for more input, so that a program that writes a line\n"
    "and waits has its answer at once.  Input compressed with gzip (a file or\n"
    "standard input) is decompressed as it is read; xz, zstd and bzip2 are refused.\n";

// The help column is set by hand at 22, the same column that help_text() passes to option_lines()
// for the options printed just above. Change both together or the two blocks no longer line up.
constexpr std::string_view tool_options_after =
    "  -h, --help          print help: the tool's, or after a command that\n"
    "                      command's\n"
    "  --version           print the tool's version, the loaded library's and the\n"
    "                      licence\n"
    "  --                  end the options: what follows is taken as it stands\n"
    "A command's own options, shown in its line above, may also come before it;\n"
    "'qvjson COMMAND --help' lists every option that COMMAND takes.\n";

// Statuses 0 and 1 are the results of convert_each, and the empty or null line is its placeholder.
// A change there has to be carried over to this text.
constexpr std::string_view tool_exit_status =
    "Exit status: 0 when every value converted; 1 when a value did not convert\n"
    "(the others are still converted, and its line is left empty, or null with\n"
    "--json); 2 for trouble: a usage error, a read or write error (of a message on\n"
    "standard error too), or memory exhausted.  After a write error the tool stops\n"
    "at once.\n";

// A usage line broken before a word that would pass column 79, between
// the bracketed groups only, the lines after the first indented by indent.
std::string wrapped(const std::string &line, std::size_t indent)
{
    // The line break itself is not counted, so a line may fill columns 1 to 79 and the 80th
    // character triggers the break.
    constexpr std::size_t width = 79;
    std::string text;
    std::size_t start = 0;       // of the output line, in text
    std::size_t depth = 0;       // of brackets and parentheses
    std::size_t last_break = 0;  // a place in text where a break may go
    for (const char c : line) {
        // Noted before the character is added, so text.size() is the index the space is about to
        // take. A space inside brackets is passed over, which keeps a group such as [--name VALUE]
        // on one line.
        if (c == ' ' && depth == 0)
            last_break = text.size();
        depth += (c == '[' || c == '(') ? 1 : 0;
        // The test for depth > 0 matters because depth is unsigned: a closing bracket without its
        // opening one would otherwise wrap it to a huge value and stop all further breaks.
        depth -= (c == ']' || c == ')') && depth > 0 ? 1 : 0;
        text += c;
        // The second condition holds only if the current output line has a place to break. A group
        // longer than the width has none and is left to run over.
        if (text.size() - start > width && last_break > start) {
            // The one space becomes a line break and the indent. If the space is at index 70 when
            // the 80th character arrives, the first line ends after 70 characters and the rest
            // moves down with what was read since.
            text.replace(last_break, 1, "\n" + std::string(indent, ' '));
            // The new line begins after the line break, so the indent counts towards its width.
            // Setting last_break to the same place marks that no space has been met on it yet; the
            // indent's own spaces were inserted, not read, and are no candidates.
            start = last_break + 1;
            last_break = start;
        }
    }
    return text;
}

// Lines of options, each label padded to column and its help after it,
// the help's own lines below each other.
std::string option_lines(const std::vector<const Option *> &options, std::size_t column)
{
    std::string lines;
    for (const Option *option : options) {
        std::string line = "  " + option_label(*option);
        // A label that already reaches the column gets one space, so label and help never run
        // together. The test also keeps the unsigned subtraction from going below zero.
        line.append(column > line.size() ? column - line.size() : 1, ' ');
        for (const char c : option->help) {
            line += c;
            // Each further line of the help starts at the same column. The last line should have
            // no newline of its own, since one is added after the loop.
            if (c == '\n')
                line.append(column, ' ');
        }
        lines += line + "\n";
    }
    return lines;
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers that find_command()
// returns stay valid. The order of the entries is the order of the command list in the general
// help.
const std::vector<Command> &commands()
{
    // Each entry starts with its name, the operands that come before the options in the usage
    // line, the values that come after them, the summary and the details. Details end in a
    // newline, which help_text() counts on; summaries do not. Options are pointers to the shared
    // Option objects, which schema_asked() compares by address.
    static const std::vector<Command> all = {
        {"kinds",
         "",
         "",
         "list the kinds of coded value",
         "Lists the kinds of coded value, one a line, named by their converters' stems:\n"
         "job_state is converted by json_job_state and json_job_state_value.\n",
         true,
         {},
         run_kinds},
        {"names",
         "(KIND | status)",
         "",
         "list a kind's codes and names",
         "Lists the codes of KIND that have a name, reserved codes included, in order of\n"
         "code: the code, a tab and the name; with --json one object a line, such as\n"
         "{\"code\":1,\"name\":\"Active\"}.  Every other code is written as\n"
         "\"UnknownValue <code>\".  names status lists the status codes that have a message\n"
         "(looked for from -65536 to 65535), with it.\n",
         true,
         {},
         run_names},
        {"encode",
         "KIND",
         "[CODE...]",
         "print the text of each code",
         "Prints the text that KIND's converter writes for each CODE: its name, or\n"
         "\"UnknownValue <code>\" where the kind has no name for it.  A CODE is a decimal\n"
         "integer within int; with no CODE, each line of standard input is one.  With\n"
         "--json each text is printed as a JSON string.\n",
         true,
         {},
         run_encode},
        {"decode",
         "KIND",
         "[TEXT...]",
         "print the code of each name or unknown-value form",
         "Prints the code that KIND's reverse converter reads from each TEXT.  A TEXT\n"
         "that starts with a double quote is a JSON string literal; any other is taken\n"
         "as it stands, so Active and '\"Active\"' are the same.  With no TEXT, each line\n"
         "of standard input is one.\n"
         "\n"
         "A TEXT converts when it is a name of KIND, reserved names included, or an\n"
         "unknown-value form: \"UnknownValue \" and a number.  A number outside int\n"
         "converts to its low 32 bits, as the library reads it, with a warning (with\n"
         "--strict it does not convert).  Any other text does not convert; the library\n"
         "reads it as the kind's fallback code, which the message names.\n",
         true,
         {&strict_option},
         run_decode},
        {"time",
         "",
         "[SECONDS[.FRACTION]...]",
         "print the timestamp text of each time",
         "Prints the timestamp text of each time, given in seconds since\n"
         "1970-01-01 00:00:00 UTC (negative before it) with an optional decimal\n"
         "fraction: 1370088000.25 is 2013-06-01 12:00:00.25 UTC.  The text has as many\n"
         "fraction digits as the time, up to six, unless --precision says otherwise;\n"
         "digits after the sixth are dropped.  With no time, each line of standard\n"
         "input is one.\n"
         "\n"
         "A time whose year lies outside -999 to 9999 has a text that the reader does\n"
         "not take back: it is printed with a warning (with --strict it does not\n"
         "convert).\n",
         true,
         {&precision_option, &strict_option},
         run_time},
        {"parse-time",
         "",
         "[TEXT...]",
         "print the time of each timestamp text, in seconds",
         "Reads each timestamp text, such as \"2013-06-01 12:00:00.250 UTC\", and prints\n"
         "the time in seconds since the epoch with six fraction digits\n"
         "(1370088000.250000), or as many as --precision says, the form that\n"
         "`qvjson time` reads; with --json one object a line,\n"
         "{\"tv_sec\":1370088000,\"tv_usec\":250000}.  A TEXT that starts with a double\n"
         "quote is a JSON string literal.  With no TEXT, each line of standard input is\n"
         "one.\n"
         "\n"
         "Where a field lies outside its range (2013-02-30, month 13, second 60), the\n"
         "reader carries it over into the next field, and a warning says what the text\n"
         "says and what it became (with --strict it does not convert).\n",
         true,
         {&precision_option, &strict_option},
         run_parse_time},
        {"status",
         "",
         "[CODE...]",
         "print the message text of each status code",
         "Prints the message text of each status CODE, or \"UnknownValue <code>\" for a\n"
         "code without a message.  With no CODE, each line of standard input is one.\n",
         true,
         {},
         run_status},
        {"record",
         "(--encode | --decode)",
         "[FILE...]",
         "convert the members of JSON Lines records",
         "Reads JSON Lines records (one JSON object a line) from each FILE, or standard\n"
         "input, converts the members that the field map (--field, --map) names and\n"
         "writes each record on one line; every other byte is kept as it came in\n"
         "(--compact writes the record as jansson does instead).  A member that does not\n"
         "convert is left as it was, and a message names FILE:LINE: PATH.  A line that\n"
         "is not a JSON object, or is longer than 1 MiB, is written as it was.\n"
         "--precision applies to --encode; a warning (a number beyond int, carried\n"
         "calendar fields, a real that is no whole number of microseconds, a year that\n"
         "does not read back) refuses the member with --strict.\n",
         true,
         {&encode_option, &decode_option, &field_option, &map_option, &precision_option,
          &progress_option, &require_option, &strict_option, &compact_option, &max_findings_option,
          &quiet_option, &jobs_option},
         run_record},
        {"validate",
         "",
         "[FILE...]",
         "check the members of JSON Lines records",
         "Reads JSON Lines records as record does and writes FILE:LINE: PATH: message for\n"
         "each member that the field map names whose text is not one that the suite's\n"
         "writers write (a name, the unknown-value form of a code without one, a\n"
         "timestamp text with a real date, its fields in range and zero-padded, one to\n"
         "six fraction digits or none), and for each line that is not a JSON object;\n"
         "then a summary on standard error.  With --json each finding is a JSON object\n"
         "on a line of its own.  Exit status 0 when every member is valid, 1 when one\n"
         "is not.\n",
         true,
         {&field_option, &map_option, &progress_option, &require_option, &max_findings_option,
          &quiet_option, &jobs_option},
         run_validate},
        {"schema",
         "",
         "",
         "print the JSON Schema of the texts, or of a record",
         "Prints one JSON Schema document (draft 2020-12) of the texts the converters\n"
         "write, on one line with --json.  Its $defs hold a definition for each kind\n"
         "under the kind's name (its names, the unknown-value form, and in\n"
         "$defs/codes the code of each name), one for status messages under \"status\"\n"
         "and one for the timestamp text under \"timestamp\".  The document is\n"
         "installed as qvjson.schema.json, its $id.\n"
         "\n"
         "With a field map (--field, --map), prints instead the schema of a record under\n"
         "it, $id qvjson-record.schema.json, which refers to those definitions as\n"
         "{\"$ref\": \"qvjson.schema.json#/$defs/job_state\"} and gives validate's verdict:\n"
         "a mapped member that is null or absent is valid unless --require is given,\n"
         "and * over an array is every element (\"items\").\n",
         true,
         {&field_option, &map_option, &require_option},
         run_schema},
        {"demo",
         "",
         "",
         "run the round of a job record",
         "Runs the round of a job record: writes job type 0, job state 1 and the start\n"
         "time 1370088000.25 at precision 3 into a JSON object, prints it, then reads the\n"
         "three members back with the reverse converters and prints what they give.\n"
         "Exits with 1 if a member does not read back as it was written.\n",
         true,
         {},
         run_demo},
        {"help",
         "",
         "[COMMAND]",
         "print this help, or a command's",
         "Prints the help of COMMAND, or of the tool.\n",
         false,
         {},
         run_help},
    };
    return all;
}

// Gives null when no command has the name; run_help turns that into a usage error.
const Command *find_command(std::string_view name)
{
    return find_named(commands(), name);
}

std::string command_list()
{
    return name_list(commands());
}

// Joins name, head, options in brackets and values, in that order. The decode command gives
// "decode KIND", then its --strict option in brackets, then "[TEXT...]".
std::string synopsis(const Command &command)
{
    // An option that the head names, as in "(--encode | --decode)", is
    // not listed again.
    const auto in_head = [&command](std::string_view name) {
        // Looks at every occurrence, since the first may be the beginning of a longer word and a
        // later one the whole name.
        for (std::size_t at = command.head.find(name); at != std::string_view::npos;
             at = command.head.find(name, at + 1)) {
            // In "(--encode | --decode)" the match for encode ends at index 9, where a space
            // follows, and the one for decode at 20, where the closing parenthesis follows.
            // Without this test an option whose name merely begins a longer one would be dropped
            // from the usage line.
            const std::size_t end = at + name.size();
            if (end == command.head.size() || command.head[end] == ' ' || command.head[end] == ')')
                return true;
        }
        return false;
    };
    std::string text(command.name);
    if (!command.head.empty())
        text += " " + std::string(command.head);
    for (const Option *option : command.options) {
        if (in_head(option->name))
            continue;
        text += " [" + option_usage(*option);
        // The dots stand outside the bracket, meaning that the whole option may be given again,
        // not that it takes several values.
        text += option->repeated ? "]..." : "]";
    }
    if (!command.values.empty())
        text += " " + std::string(command.values);
    return text;
}

std::string help_text(const Command *command)
{
    if (command != nullptr) {
        const std::string usage = "Usage: qvjson " + synopsis(*command);
        const std::vector<const Option *> options = options_of(*command);
        // The least column for the help texts. A longer label moves it for all options of the
        // command: the 4 covers the two spaces before the label and at least two after it, so a
        // label of 20 characters gives column 24.
        std::size_t column = 19;
        for (const Option *option : options)
            column = std::max(column, option_label(*option).size() + 4);
        // The indent places further usage lines under the first argument: "Usage: qvjson " has 14
        // characters, so for validate, with 8 and a space, it is 23.
        return wrapped(usage, std::string("Usage: qvjson ").size() + command->name.size() + 1) +
               "\n\n" + std::string(command->details) +
               "\nOptions, before or after the command:\n" + option_lines(options, column);
    }

    std::string text = std::string(tool_usage) + "\n" + std::string(tool_details) + "\nCommands:\n";
    for (const Command &entry : commands()) {
        // The synopsis is wrapped before the summary is added, so the width applies to the
        // synopsis alone, and its further lines are indented by 6 to stand apart from the next
        // command.
        std::string line = wrapped("  " + synopsis(entry), 6);
        constexpr std::size_t column = 32;
        // The length of the last line only, since the summary follows on that one. Without a line
        // break rfind() gives npos, and npos + 1 is 0, so the whole line is counted.
        const std::size_t last = line.size() - (line.rfind('\n') + 1);
        // At least two spaces must fit before column 32. "  kinds" has 7 characters and is padded
        // with 25; a line of 30 still takes the summary beside it, and one of 31 sends it to a
        // line of its own.
        if (last + 2 > column) {
            line += "\n" + std::string(column, ' ');
        } else {
            line.append(column - last, ' ');
        }
        text += line + std::string(entry.summary) + "\n";
    }
    // These three options are listed here because they belong to no single command's text; the
    // block written by hand in tool_options_after continues the list at the same column.
    return text + "\n" + std::string(tool_input) + "\nOptions, before or after the command:\n" +
           option_lines({&json_option, &output_option, &line_buffered_option}, 22) +
           std::string(tool_options_after) + "\n" + std::string(tool_exit_status);
}

}  // namespace qvcli
