/* SPDX-License-Identifier: MIT */
#include "records.h"

#include "commands.h"
#include "fieldmap.h"
#include "io.h"
#include "kinds.h"
#include "options.h"
#include "qvlimits.h"
#include "statuses.h"
#include "values.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace qvcli {

namespace {

// Below 2^33 s in magnitude (the years 1697 to 2242) a double is finer than
// a microsecond, so the real nearest to a time's seconds and six fraction
// digits reads back, to the nearest microsecond, as that time; beyond, two
// microseconds may share one real (qvlimits.h).
constexpr double real_exact_limit = QVJSON_REAL_EXACT_LIMIT;

constexpr long microseconds_per_second = 1000000;

/* ---- What the command line asks for --------------------------------------- */

struct Settings {
    bool encode = false;
    bool require = false;
    std::vector<Field> fields;
};

Settings settings_of(const Invocation &invocation, bool converting)
{
    Settings settings;
    bool decode = false;
    std::vector<std::string> maps;
    std::vector<std::string> fields;
    for (const auto &[option, value] : invocation.options) {
        if (option == &encode_option) {
            settings.encode = true;
        } else if (option == &decode_option) {
            decode = true;
        } else if (option == &require_option) {
            settings.require = true;
        } else if (option == &map_option) {
            maps.push_back(value);
        } else if (option == &field_option) {
            fields.push_back(value);
        }
    }
    if (converting && settings.encode == decode)
        throw UsageError("one of --encode and --decode is needed", invocation.command);
    if (converting && decode && invocation.precision)
        throw UsageError("--precision applies to --encode", invocation.command);
    settings.fields = read_field_map(maps, fields, invocation.command);
    return settings;
}

/* ---- Members --------------------------------------------------------------- */

// A member's value as a message shows it.
std::string shown(const json_t *value)
{
    switch (json_typeof(value)) {
    case JSON_STRING: return quoted({json_string_value(value), json_string_length(value)});
    case JSON_INTEGER: return std::string(decimal(json_integer_value(value)).view());
    case JSON_REAL: {
        char text[40];
        const int size = std::snprintf(text, sizeof text, "%.17g", json_real_value(value));
        std::string real(text, static_cast<std::size_t>(size));
        // A real, as jansson writes one: never as an integer.
        if (real.find_first_of(".e") == std::string::npos)
            real += ".0";
        return real;
    }
    case JSON_OBJECT: return "an object";
    case JSON_ARRAY: return "an array";
    case JSON_TRUE: return "true";
    case JSON_FALSE: return "false";
    case JSON_NULL: break;
    }
    return "null";
}

// What became of a member: its new value, or why it did not convert or is
// not valid; and a warning about a value that converted.
struct Outcome {
    qvjson::json_ptr value;
    std::string problem;
    std::string warning;
};

Outcome problem(std::string why)
{
    Outcome outcome;
    outcome.problem = std::move(why);
    return outcome;
}

// The text of a string member; empty, with the problem, where it has none.
std::optional<std::string_view> text_of(const json_t *value, std::string &why)
{
    if (!json_is_string(value)) {
        why = shown(value) + " is not a string";
        return std::nullopt;
    }
    const std::string_view text(json_string_value(value), json_string_length(value));
    if (text.find('\0') != std::string_view::npos) {
        why = quoted(text) + " holds a NUL character (\\u0000), where the library's texts end";
        return std::nullopt;
    }
    return text;
}

// The code of an integer member within int.
std::optional<int> code_of(const json_t *value, std::string &why)
{
    if (!json_is_integer(value)) {
        why = shown(value) + " is not a code (an integer within int)";
        return std::nullopt;
    }
    const json_int_t number = json_integer_value(value);
    if (number < INT_MIN || number > INT_MAX) {
        why = shown(value) + " is outside the range of int (" + std::to_string(INT_MIN) + " to " +
              std::to_string(INT_MAX) + ")";
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// The real nearest to the time's seconds and six fraction digits: strtod
// rounds correctly.
double real_of(const struct timeval &tv)
{
    const Digits digits = seconds_text(tv);
    const std::string text(digits.view());
    return std::strtod(text.c_str(), nullptr);
}

std::string not_a_name(const qvjson::kind &kind, std::string_view text)
{
    if (read_unknown_form(std::string(text).c_str()).whole)
        return quoted(text) + " is not a code of " + std::string(kind.name);
    if (text.rfind(QVJSON_UNKNOWN_PREFIX, 0) == 0) {
        return quoted(text) + " is not an unknown-value form (\"UnknownValue <code>\") of " +
               std::string(kind.name);
    }
    return quoted(text) + " is not a name of " + std::string(kind.name);
}

/* ---- --encode: codes and seconds to texts ---------------------------------- */

Outcome encode_time(const json_t *value, const std::optional<std::size_t> &precision)
{
    Outcome outcome;
    struct timeval tv {};
    if (json_is_integer(value)) {
        const json_int_t seconds = json_integer_value(value);
        if (seconds < std::numeric_limits<std::time_t>::min() ||
            seconds > std::numeric_limits<std::time_t>::max())
            return problem(shown(value) + " is outside the range of time_t");
        tv.tv_sec = static_cast<std::time_t>(seconds);
    } else if (json_is_real(value)) {
        const double seconds = json_real_value(value);
        const double whole = std::floor(seconds);
        const double fraction = seconds - whole;
        // time_t's least value, -2^N, is a double exactly, and its greatest
        // rounds to 2^N: the range is from the one to below the other.
        constexpr double least = static_cast<double>(std::numeric_limits<std::time_t>::min());
        static_assert(least < 0, "time_t is signed");
        if (!(whole >= least && whole < -least))
            return problem(shown(value) + " is outside the range of time_t");
        if (fraction != 0 && std::fabs(seconds) >= real_exact_limit) {
            return problem(shown(value) +
                           " has a fraction, and beyond 8589934592 s (2^33) a JSON real "
                           "cannot tell one microsecond from the next");
        }
        tv.tv_sec = static_cast<std::time_t>(whole);
        tv.tv_usec = static_cast<decltype(tv.tv_usec)>(std::llround(fraction * 1e6));
        if (tv.tv_usec == microseconds_per_second) {
            ++tv.tv_sec;
            tv.tv_usec = 0;
        }
        if (real_of(tv) != seconds) {
            outcome.warning = shown(value) +
                              " is not a whole number of microseconds; it is taken as " +
                              std::string(seconds_text(tv).view());
        }
    } else {
        return problem(shown(value) + " is not a time in seconds (a JSON number)");
    }
    Stamp stamp = timestamp_text(tv, precision.value_or(fraction_digits(tv.tv_usec)));
    if (!stamp.text)
        return problem(shown(value) + stamp.problem);
    // A real with a fraction lies within 2^33 s, whose years read back: one
    // warning at most.
    if (!stamp.warning.empty())
        outcome.warning = shown(value) + stamp.warning;
    outcome.value = std::move(stamp.text);
    return outcome;
}

Outcome encode(const FieldKind &kind, const json_t *value,
               const std::optional<std::size_t> &precision)
{
    if (kind.type == FieldKind::Type::time)
        return encode_time(value, precision);
    std::string why;
    const std::optional<int> code = code_of(value, why);
    if (!code)
        return problem(why);
    Outcome outcome;
    if (kind.type == FieldKind::Type::kind) {
        outcome.value = checked(kind.kind->encode(*code).release());
        return outcome;
    }
    outcome.value = qvjson::ec_status(*code);
    if (!outcome.value)
        return problem(no_status_text(*code));
    return outcome;
}

/* ---- --decode: texts to codes and seconds ---------------------------------- */

Outcome decode_time(const json_t *value)
{
    std::string why;
    const std::optional<std::string_view> text = text_of(value, why);
    if (!text)
        return problem(why);
    const std::optional<struct timeval> tv = qvjson::timestamp_value(value);
    if (!tv)
        return problem(quoted(*text) + refusal_of(*text));
    Outcome outcome;
    outcome.warning = carry_note(*text, tv->tv_sec);
    if (tv->tv_usec == 0) {
        outcome.value = checked(json_integer(tv->tv_sec));
        return outcome;
    }
    const double seconds = real_of(*tv);
    if (std::fabs(seconds) >= real_exact_limit) {
        return problem(quoted(*text) +
                       " has a fraction, and beyond 8589934592 s (2^33) a JSON real cannot "
                       "tell one microsecond from the next");
    }
    outcome.value = checked(json_real(seconds));
    return outcome;
}

Outcome decode(const FieldKind &kind, const json_t *value)
{
    if (kind.type == FieldKind::Type::time)
        return decode_time(value);
    std::string why;
    const std::optional<std::string_view> text = text_of(value, why);
    if (!text)
        return problem(why);
    const std::optional<int> code = kind.kind->parse(value);
    if (!code)
        return problem(not_a_name(*kind.kind, *text));
    Outcome outcome;
    const UnknownForm form = read_unknown_form(json_string_value(value));
    if (form.whole && form.beyond_int)
        outcome.warning = low_bits_warning(*text, form, *code);
    outcome.value = checked(json_integer(*code));
    return outcome;
}

/* ---- Validity: the text a writer writes for what the reader reads --------- */

class Validator {
  public:
    explicit Validator(const FieldKind &kind) : kind_(kind)
    {
        if (kind.type == FieldKind::Type::kind)
            texts_ = std::make_unique<CodeTexts>(kind.kind->encode, false);
    }

    // Why the member is not valid; empty where it is.
    std::string problem(const json_t *value)
    {
        std::string why;
        const std::optional<std::string_view> text = text_of(value, why);
        if (!text)
            return why;
        switch (kind_.type) {
        case FieldKind::Type::kind: return kind_problem(value, *text);
        case FieldKind::Type::time: return time_problem(value, *text);
        case FieldKind::Type::status: break;
        }
        return status_problem(value, *text);
    }

  private:
    std::string kind_problem(const json_t *value, std::string_view text)
    {
        const std::optional<int> code = kind_.kind->parse(value);
        if (!code)
            return not_a_name(*kind_.kind, text);
        const std::string &written = *line(*code);
        if (text == written)
            return {};
        return not_as_written(text, std::string(kind_.kind->name) + " " + std::to_string(*code),
                              written);
    }

    std::string time_problem(const json_t *value, std::string_view text)
    {
        const std::optional<struct timeval> tv = qvjson::timestamp_value(value);
        if (!tv)
            return quoted(text) + refusal_of(text);
        // As many fraction digits as the writer would have been asked for.
        const qvjson::json_ptr stamp = qvjson::timestamp(*tv, fraction_digits(text));
        if (!stamp)
            throw std::bad_alloc();
        const std::string_view written = *qvjson::text(stamp);
        if (text == written)
            return {};
        return not_as_written(text, "the time", written);
    }

    // text holds no NUL, and so the member's own C string serves
    // read_unknown_form.
    std::string status_problem(const json_t *value, std::string_view text)
    {
        if (status_messages().count(text) != 0)
            return {};
        const UnknownForm form = read_unknown_form(json_string_value(value));
        if (!form.whole || form.beyond_int)
            return quoted(text) + " is neither a status message nor an unknown-value form";
        const qvjson::json_ptr stamp = qvjson::ec_status(static_cast<int>(form.number));
        if (!stamp)
            throw std::bad_alloc();
        const std::string_view written = *qvjson::text(stamp);
        if (text == written)
            return {};
        return not_as_written(text, "status " + std::to_string(form.number), written);
    }

    // What the writers write for text, which is not it.
    static std::string not_as_written(std::string_view text, const std::string &what,
                                      std::string_view written)
    {
        return quoted(text) + " is not as the writers write it: they write " + what + " as " +
               quoted(written);
    }

    const std::string *line(int code)
    {
        const std::string *const text = texts_->line(code);
        if (text == nullptr)
            throw std::bad_alloc();
        return text;
    }

    FieldKind kind_;
    std::unique_ptr<CodeTexts> texts_;
};

/* ---- Memory exhausted --------------------------------------------------------- */

// jansson's reader does not check that its buffer of a text grew, and so
// drops a byte of a member's text where an allocation fails: such a record
// would convert wrong without a word.  While records are read, a failed
// allocation of jansson's ends the tool at once, as out of memory, with the
// records converted so far written.
json_malloc_t jansson_malloc = std::malloc;
json_free_t jansson_free = std::free;
Output *written_on_exhaustion = nullptr;

void *malloc_or_end(std::size_t size)
{
    void *const memory = jansson_malloc(size);
    if (memory == nullptr && size != 0) {
        try {
            if (written_on_exhaustion != nullptr)
                written_on_exhaustion->flush();
        } catch (const StreamError &error) {
            write_message(error.what());
        }
        write_message("out of memory");
        std::exit(2);
    }
    return memory;
}

class ExhaustionEndsTheTool {
  public:
    explicit ExhaustionEndsTheTool(Output &out) noexcept
    {
#if JANSSON_VERSION_HEX >= 0x020800
        json_get_alloc_funcs(&jansson_malloc, &jansson_free);
#endif
        written_on_exhaustion = &out;
        json_set_alloc_funcs(malloc_or_end, jansson_free);
    }
    ExhaustionEndsTheTool(const ExhaustionEndsTheTool &) = delete;
    ExhaustionEndsTheTool &operator=(const ExhaustionEndsTheTool &) = delete;
    ~ExhaustionEndsTheTool()
    {
        json_set_alloc_funcs(jansson_malloc, jansson_free);
        written_on_exhaustion = nullptr;
    }
};

/* ---- The records ------------------------------------------------------------ */

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

// json on the output, without a line feed, made whole before any of it is
// written.
void write_json(Output &out, const json_t *json, std::string &text)
{
    json_text(json, JSON_COMPACT | JSON_PRESERVE_ORDER, text);
    out.append(text);
}

class Records {
  public:
    Records(const Invocation &invocation, Output &out, bool validating)
        : invocation_(invocation), out_(out), validating_(validating),
          settings_(settings_of(invocation, !validating))
    {
        if (validating_) {
            for (const Field &field : settings_.fields)
                validators_.emplace_back(field.kind);
        }
    }

    int run()
    {
        if (invocation_.operands.empty()) {
            read("-", STDIN_FILENO);
        }
        for (const std::string &name : invocation_.operands) {
            if (name == "-") {
                read(name, STDIN_FILENO);
                continue;
            }
            const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                trouble(quoted(name), errno);
                continue;
            }
            try {
                read(name, fd);
            } catch (...) {
                close(fd);
                throw;
            }
            close(fd);
        }
        if (validating_)
            summary();
        return troubled_ ? 2 : failed_ ? 1 : 0;
    }

  private:
    // An input that cannot be read, as messages name it, and errno's reason.
    void trouble(const std::string &input, int error)
    {
        out_.flush();
        write_message({"cannot read ", input, ": ", std::strerror(error)});
        troubled_ = true;
    }

    // The records of fd, which messages call name; a failed read is
    // trouble, and the records read before it stay converted.
    void read(const std::string &name, int fd)
    {
        Input input(fd, out_, name == "-" ? "standard input" : quoted(name), record_max);
        Line line;
        file_ = name;
        try {
            for (line_number_ = 1; input.next(line); ++line_number_)
                one_line(line);
        } catch (const ReadError &error) {
            trouble(input.name(), error.error());
        }
    }

    void one_line(const Line &line)
    {
        if (line.too_long()) {
            bad_line(quoted(line.text, line.length) + " is longer than a record may be (" +
                     std::to_string(record_max) + " bytes)");
            if (!validating_)
                out_.end_line();
            return;
        }
        if (blank(line.text)) {
            if (!validating_)
                pass(line.text);
            return;
        }
        json_error_t error{};
        const qvjson::json_ptr record(json_loadb(line.text.data(), line.text.size(),
                                                 JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, &error));
        if (!record || !json_is_object(record.get())) {
            bad_line(record ? "not a record: a JSON array, not an object"
                            : "not a record: " + std::string(error.text) + " (column " +
                                  std::to_string(error.column) + ")");
            if (!validating_)
                pass(line.text);
            return;
        }
        ++records_;
        const unsigned long before = findings_;
        for (std::size_t i = 0; i < settings_.fields.size(); ++i) {
            each_member(record.get(), settings_.fields[i].path,
                        [this, i](const Member &member) { one_member(member, i); });
        }
        if (findings_ != before)
            ++failed_records_;
        if (!validating_) {
            write_json(out_, record.get(), dumped_);
            out_.end_line();
        }
    }

    void one_member(const Member &member, std::size_t field)
    {
        if (member.value == nullptr || json_is_null(member.value)) {
            if (settings_.require)
                finding(member, member.value == nullptr ? "absent" : "null");
            return;
        }
        ++members_;
        const FieldKind &kind = settings_.fields[field].kind;
        if (validating_) {
            const std::string why = validators_[field].problem(member.value);
            if (!why.empty())
                finding(member, why);
            return;
        }
        if (!settings_.encode && kind.type == FieldKind::Type::status)
            return;
        Outcome outcome = settings_.encode ? encode(kind, member.value, fixed_digits(invocation_))
                                           : decode(kind, member.value);
        if (!outcome.problem.empty()) {
            finding(member, outcome.problem);
            return;
        }
        if (!outcome.warning.empty()) {
            if (invocation_.strict) {
                finding(member, outcome.warning + " (refused with --strict)");
                return;
            }
            message(member.pointer + ": warning: " + outcome.warning);
        }
        member.replace(outcome.value.release());
    }

    void bad_line(const std::string &why)
    {
        ++bad_lines_;
        failed_ = true;
        if (validating_ && invocation_.json) {
            json_finding(nullptr, why);
        } else if (validating_) {
            out_.append(where() + why);
            out_.end_line();
        } else {
            message(why);
        }
    }

    void finding(const Member &member, const std::string &why)
    {
        ++findings_;
        failed_ = true;
        if (validating_ && invocation_.json) {
            json_finding(&member, why);
        } else if (validating_) {
            out_.append(where() + member.pointer + ": " + why);
            out_.end_line();
        } else {
            message(member.pointer + ": " + why);
        }
    }

    // The finding as a JSON object: file, line, path and value where it is
    // about a member, message.
    void json_finding(const Member *member, const std::string &why)
    {
        const qvjson::json_ptr object = checked(json_object());
        put(object, "file", qvjson::json_ptr(json_stringn(file_.data(), file_.size())));
        put(object, "line", qvjson::json_ptr(json_integer(static_cast<json_int_t>(line_number_))));
        if (member != nullptr) {
            put(object, "path",
                qvjson::json_ptr(json_stringn(member->pointer.data(), member->pointer.size())));
            if (member->value != nullptr)
                put(object, "value", qvjson::json_ptr(json_incref(member->value)));
        }
        put(object, "message", qvjson::json_ptr(json_stringn(why.data(), why.size())));
        write_json(out_, object.get(), dumped_);
        out_.end_line();
    }

    // "FILE:LINE: ", the start of a message about the line.
    std::string where() const { return file_ + ":" + std::to_string(line_number_) + ": "; }

    void message(const std::string &text)
    {
        out_.flush();
        write_message(where() + text);
    }

    void pass(std::string_view line)
    {
        out_.append(line);
        out_.end_line();
    }

    // On standard error, after the findings.
    void summary()
    {
        std::string text = "validate: " + count(records_, "record");
        if (findings_ == 0 && bad_lines_ == 0) {
            text += ", every member valid (" + count(members_, "member") + " checked)";
        } else {
            text += ": " + count(findings_, "finding") + " in " + count(failed_records_, "record") +
                    ", " + count(bad_lines_, "bad line");
        }
        out_.flush();
        write_message(text);
    }

    static std::string count(unsigned long number, const std::string &noun)
    {
        return std::to_string(number) + " " + noun + (number == 1 ? "" : "s");
    }

    const Invocation &invocation_;
    Output &out_;
    bool validating_;
    Settings settings_;
    std::vector<Validator> validators_;
    std::string dumped_;  // a record's JSON text, its storage kept from line to line
    std::string file_;
    unsigned long line_number_ = 0;
    bool failed_ = false;
    bool troubled_ = false;
    unsigned long records_ = 0;
    unsigned long failed_records_ = 0;
    unsigned long members_ = 0;
    unsigned long findings_ = 0;
    unsigned long bad_lines_ = 0;
};

}  // namespace

int run_record(const Invocation &invocation, Output &out)
{
    const ExhaustionEndsTheTool exhaustion(out);
    return Records(invocation, out, false).run();
}

int run_validate(const Invocation &invocation, Output &out)
{
    const ExhaustionEndsTheTool exhaustion(out);
    return Records(invocation, out, true).run();
}

}  // namespace qvcli
