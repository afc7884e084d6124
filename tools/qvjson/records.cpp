/* SPDX-License-Identifier: MIT */
// `record` and `validate` on the library's record engine: the tool reads
// the lines, hands each to qvjson_record and writes what it gives back, the
// findings as messages and the exit status.  Every rule, limit and message
// about a record is the library's.
#include "records.h"

#include "commands.h"
#include "fieldmap.h"
#include "io.h"
#include "options.h"
#include "values.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qvcli {

namespace {

/* ---- What the command line asks for --------------------------------------- */

struct Settings {
    qvjson_record_options options{};
    CompiledMap map;
    std::size_t max_findings = SIZE_MAX;  // findings written; the others only counted
};

// N of --max-findings: a decimal number of findings, one beyond size_t
// taken as its greatest.
std::size_t max_findings_of(const std::string &text, const Command *command)
{
    std::size_t number = 0;
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || text.front() < '0' || text.front() > '9' || stop != end ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        throw UsageError("--max-findings: " + quoted(text) +
                             " is not a number of findings (0 or more)",
                         command);
    }
    return error == std::errc::result_out_of_range ? SIZE_MAX : number;
}

Settings settings_of(const Invocation &invocation, bool converting)
{
    Settings settings;
    bool encode = false;
    bool decode = false;
    bool quiet = false;
    std::vector<std::string> maps;
    std::vector<std::string> fields;
    for (const auto &[option, value] : invocation.options) {
        if (option == &encode_option) {
            encode = true;
        } else if (option == &decode_option) {
            decode = true;
        } else if (option == &require_option) {
            settings.options.flags |= QVJSON_RECORD_REQUIRE;
        } else if (option == &compact_option) {
            settings.options.flags |= QVJSON_RECORD_RESPELL;
        } else if (option == &map_option) {
            maps.push_back(value);
        } else if (option == &field_option) {
            fields.push_back(value);
        } else if (option == &max_findings_option) {
            settings.max_findings = max_findings_of(value, invocation.command);
        } else if (option == &quiet_option) {
            quiet = true;
        }
    }
    if (quiet)
        settings.max_findings = 0;
    if (converting && encode == decode)
        throw UsageError("one of --encode and --decode is needed", invocation.command);
    if (converting && decode && invocation.precision)
        throw UsageError("--precision applies to --encode", invocation.command);
    settings.options.mode = !converting ? QVJSON_RECORD_VALIDATE
                            : encode    ? QVJSON_RECORD_ENCODE
                                        : QVJSON_RECORD_DECODE;
    if (invocation.strict)
        settings.options.flags |= QVJSON_RECORD_STRICT;
    if (const std::optional<std::size_t> digits = fixed_digits(invocation)) {
        settings.options.flags |= QVJSON_RECORD_PRECISION;
        settings.options.precision = *digits;
    }
    settings.map = compile_field_map(maps, fields, invocation.command);
    return settings;
}

/* ---- The engine's output: a buffer kept from line to line ------------------ */

class Buffer {
  public:
    Buffer() noexcept { buffer_.grow = grow; }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { std::free(buffer_.data); }

    qvjson_buffer *get() noexcept
    {
        buffer_.size = 0;
        return &buffer_;
    }
    std::string_view text() const noexcept { return {buffer_.data, buffer_.size}; }

  private:
    static int grow(qvjson_buffer *buffer, std::size_t needed) noexcept
    {
        std::size_t capacity = buffer->capacity < 4096 ? 4096 : buffer->capacity;
        while (capacity - buffer->size < needed) {
            if (capacity > SIZE_MAX / 2)
                return -1;
            capacity *= 2;
        }
        void *const data = std::realloc(buffer->data, capacity);
        if (data == nullptr)
            return -1;
        buffer->data = static_cast<char *>(data);
        buffer->capacity = capacity;
        return 0;
    }

    qvjson_buffer buffer_{};
};

// A JSON string of text, as the tool writes one.
std::string json_string_text(std::string_view text)
{
    const qvjson::json_ptr string = checked(json_stringn(text.data(), text.size()));
    return json_text(string.get(), JSON_COMPACT | JSON_ENCODE_ANY);
}

/* ---- Memory exhausted --------------------------------------------------------- */

// jansson's reader does not check that its buffer of a text grew, and so
// drops a byte of a text where an allocation fails; the engine reads with
// it where it asks jansson (--compact, a value it converts through a JSON
// value).  While records are read, a failed allocation of jansson's ends
// the tool at once, as out of memory, with the records converted so far
// written.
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
    ExhaustionEndsTheTool(ExhaustionEndsTheTool &&) = delete;
    ExhaustionEndsTheTool &operator=(ExhaustionEndsTheTool &&) = delete;
    ~ExhaustionEndsTheTool()
    {
        json_set_alloc_funcs(jansson_malloc, jansson_free);
        written_on_exhaustion = nullptr;
    }
};

/* ---- The records ------------------------------------------------------------ */

class Records {
  public:
    Records(const Invocation &invocation, Output &out, bool validating)
        : invocation_(invocation), out_(out), validating_(validating),
          settings_(settings_of(invocation, !validating)),
          matched_(qvjson_map_size(settings_.map.map.get()), 0)
    {
    }

    int run()
    {
        if (invocation_.operands.empty())
            read("-", STDIN_FILENO);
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
        if (!troubled_)
            unmatched();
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
    // trouble, and the records read before it stay converted.  A line
    // longer than a record may be goes through to the output as it comes,
    // never held.
    void read(const std::string &name, int fd)
    {
        Input input(fd, out_, name == "-" ? "standard input" : quoted(name), record_max);
        if (!validating_)
            input.pass_long_lines();
        Line line;
        file_ = name;
        try {
            for (line_number_ = 1; input.next(line); ++line_number_)
                one_line(line);
        } catch (const ReadError &error) {
            // Its own reason: errno's, or what the bytes are ("the gzip
            // data does not decompress").
            out_.flush();
            write_message(error.what());
            troubled_ = true;
        }
    }

    void one_line(const Line &line)
    {
        int verdict = 0;
        if (line.too_long()) {
            verdict = qvjson_record_too_long(line.text.data(), line.text.size(), line.length,
                                             record_max, on_finding, this, &stats_);
        } else {
            verdict = qvjson_record(settings_.map.map.get(), &settings_.options, line.text.data(),
                                    line.text.size(), validating_ ? nullptr : output_.get(),
                                    on_finding, this, matched_.data(), &stats_);
        }
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        if (verdict == QVJSON_RECORD_ENOMEM)
            throw std::bad_alloc();
        if (verdict < 0)
            throw std::logic_error("the record engine refused its arguments");
        if (verdict != QVJSON_RECORD_OK)
            failed_ = true;
        if (validating_)
            return;
        if (!line.too_long())
            out_.append(output_.text());
        out_.end_line();
    }

    // The engine's callback: what the finding is written as.  Nothing
    // thrown crosses the library; the first failure ends the line.
    static void on_finding(void *context, const qvjson_finding *finding) noexcept
    {
        auto *const records = static_cast<Records *>(context);
        if (records->failure_)
            return;
        try {
            records->finding(*finding);
        } catch (...) {
            records->failure_ = std::current_exception();
        }
    }

    // Whether the next finding is written: --max-findings and --quiet stop
    // them, and the summary still counts every one.
    bool reporting() noexcept
    {
        if (reported_ >= settings_.max_findings)
            return false;
        ++reported_;
        return true;
    }

    void finding(const qvjson_finding &finding)
    {
        if (!reporting())
            return;
        if (invocation_.json) {
            const std::string &text = json_finding(finding);
            if (validating_) {
                out_.append(text);
                out_.end_line();
            } else {
                out_.flush();
                write_error_text(text);
            }
            return;
        }
        const std::string_view message(finding.message, finding.message_length);
        std::string text;
        if (finding.pointer != nullptr) {
            text.assign(finding.pointer, finding.pointer_length);
            text += ": ";
        }
        if (finding.warning != 0)
            text += "warning: ";
        text += message;
        if (!validating_) {
            out_.flush();
            write_message({where(), text});
        } else {
            out_.append(where());
            out_.append(text);
            out_.end_line();
        }
    }

    // The finding as a JSON object: file, line, path and value where it is
    // about a member, its category, the text the writers write where there
    // is one, message.  The value and the written text are JSON texts,
    // spliced as they stand: a number keeps its spelling.
    const std::string &json_finding(const qvjson_finding &finding)
    {
        std::string &text = dumped_;
        text = "{\"file\":";
        text += json_string_text(file_);
        text += ",\"line\":";
        text += std::to_string(line_number_);
        if (finding.pointer != nullptr) {
            text += ",\"path\":";
            text += json_string_text({finding.pointer, finding.pointer_length});
        }
        if (finding.pointer != nullptr && finding.value != nullptr) {
            text += ",\"value\":";
            text.append(finding.value, finding.value_length);
        }
        if (const char *const category = qvjson_category_name(finding.category)) {
            text += ",\"category\":";
            text += json_string_text(category);
        }
        if (finding.written != nullptr) {
            text += ",\"written\":";
            text.append(finding.written, finding.written_length);
        }
        text += ",\"message\":";
        text += json_string_text({finding.message, finding.message_length});
        text += '}';
        return text;
    }

    // A line of the run's own, a finding or the summary: where validate
    // writes its findings, or on standard error.
    void run_line(const std::string &text, bool json)
    {
        if (validating_) {
            out_.append(text);
            out_.end_line();
            return;
        }
        out_.flush();
        if (json) {
            write_error_text(text);
        } else {
            write_message(text);
        }
    }

    // After the last record: each entry of the map that reached no member
    // of any record, unless it is marked optional, so that a misspelt PATH
    // fails the run instead of checking nothing.  Not where an input could
    // not be read, as the records it held are unknown.
    void unmatched()
    {
        const qvjson_record_map *const map = settings_.map.map.get();
        for (std::size_t i = 0; i < matched_.size(); ++i) {
            qvjson_map_entry_info info{};
            if (matched_[i] != 0 || qvjson_map_entry(map, i, &info) != 0 ||
                (info.flags & QVJSON_FIELD_OPTIONAL) != 0)
                continue;
            ++unmatched_;
            failed_ = true;
            const std::string_view path(info.path, info.path_length);
            const std::string source = info.source < settings_.map.sources.size()
                                           ? settings_.map.sources[info.source]
                                           : "";
            std::string message = "matched no member in any record";
            message += " (" + source + "; KIND? marks it optional)";
            if (!reporting())
                continue;
            if (invocation_.json) {
                run_line("{\"path\":" + json_string_text(path) + ",\"category\":" +
                             json_string_text(qvjson_category_name(QVJSON_FINDING_UNMATCHED)) +
                             ",\"message\":" + json_string_text(message) + "}",
                         true);
            } else {
                run_line(escaped_text(path) + ": " + message, false);
            }
        }
    }

    // "FILE:LINE: ", the start of a message about the line.
    std::string where() const { return file_ + ":" + std::to_string(line_number_) + ": "; }

    // After the findings: on standard error, or with --json as one JSON
    // object where the findings go ({"summary": {...}}, which no finding
    // holds).
    void summary()
    {
        if (invocation_.json) {
            const std::pair<const char *, std::size_t> counts[] = {
                {"records", stats_.records},     {"members", stats_.members},
                {"findings", stats_.findings},   {"failed_records", stats_.failed},
                {"warnings", stats_.warnings},   {"bad_lines", stats_.bad_lines},
                {"unmatched_paths", unmatched_},
            };
            std::string text = "{\"summary\":{";
            for (const auto &[name, number] : counts) {
                if (text.back() != '{')
                    text += ',';
                text += '"';
                text += name;
                text += "\":" + std::to_string(number);
            }
            text += "}}";
            run_line(text, true);
            return;
        }
        std::string text =
            std::string(invocation_.command->name) + ": " + count(stats_.records, "record");
        if (stats_.findings == 0 && stats_.bad_lines == 0 && unmatched_ == 0) {
            text += validating_
                        ? ", every member valid (" + count(stats_.members, "member") + " checked)"
                        : ", every member converted (" + count(stats_.members, "member") + ")";
        } else {
            text += ": " + count(stats_.findings, "finding") + " in " +
                    count(stats_.failed, "record") + ", " + count(stats_.bad_lines, "bad line");
            if (unmatched_ != 0)
                text += ", " + count(unmatched_, "path") + " never matched";
        }
        if (stats_.warnings != 0)
            text += ", " + count(stats_.warnings, "warning");
        out_.flush();
        write_message(text);
    }

    static std::string count(std::size_t number, const std::string &noun)
    {
        return std::to_string(number) + " " + noun + (number == 1 ? "" : "s");
    }

    const Invocation &invocation_;
    Output &out_;
    bool validating_;
    Settings settings_;
    std::vector<unsigned char> matched_;  // an entry's byte is 1 once it reached a member
    std::size_t unmatched_ = 0;           // entries that reached none, not optional
    std::size_t reported_ = 0;            // findings written
    Buffer output_;
    std::string dumped_;  // a finding's JSON text, its storage kept
    std::exception_ptr failure_;
    std::string file_;
    unsigned long line_number_ = 0;
    bool failed_ = false;
    bool troubled_ = false;
    qvjson_record_stats stats_{};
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
