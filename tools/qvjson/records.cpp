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
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace qvcli {

namespace {

/* ---- What the command line asks for --------------------------------------- */

struct Settings {
    qvjson_record_options options{};
    CompiledMap map;
    std::size_t max_findings = SIZE_MAX;  // findings written; the others only counted
    std::size_t jobs = 1;                 // worker threads; 1: none, the lines converted in turn
};

// The most worker threads --jobs takes.
constexpr std::size_t jobs_max = 1024;

// N of --jobs: 0 for every core.
std::size_t jobs_of(const std::string &text, const Command *command)
{
    std::size_t number = 0;
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || text.front() < '0' || text.front() > '9' || stop != end ||
        error != std::errc() || number > jobs_max) {
        throw UsageError("--jobs: " + quoted(text) +
                             " is not a number of jobs (0 for every core, at most " +
                             std::to_string(jobs_max) + ")",
                         command);
    }
    if (number == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        number = cores == 0 ? 1 : cores;
    }
    return number;
}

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
        } else if (option == &jobs_option) {
            settings.jobs = jobs_of(value, invocation.command);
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
// Where jansson is older than 2.8 its functions are not asked for, and these two standard ones
// stay in use.
json_free_t jansson_free = std::free;
Output *written_on_exhaustion = nullptr;

std::thread::id tool_thread;  // the one that writes the output

void *malloc_or_end(std::size_t size)
{
    void *const memory = jansson_malloc(size);
    if (memory != nullptr || size == 0)
        return memory;
    // A job's thread ends the tool without touching the output, which the
    // tool's own thread may be writing.
    if (std::this_thread::get_id() != tool_thread) {
        write_message("out of memory");
        _exit(2);
    }
    try {
        if (written_on_exhaustion != nullptr)
            written_on_exhaustion->flush();
    } catch (const StreamError &error) {
        write_message(error.what());
    }
    write_message("out of memory");
    std::exit(2);
}

class ExhaustionEndsTheTool {
  public:
    explicit ExhaustionEndsTheTool(Output &out) noexcept
    {
#if JANSSON_VERSION_HEX >= 0x020800
        json_get_alloc_funcs(&jansson_malloc, &jansson_free);
#endif
        written_on_exhaustion = &out;
        tool_thread = std::this_thread::get_id();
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

/* ---- Lines converted: what they write, logged ----------------------------- */

// What the lines of a run give, in their order: findings and records, held
// in one text until the tool writes them as one job writes them, so that
// any number of jobs write the same bytes.  Each entry is its kind, its
// size and its text.
enum class Entry : char {
    finding = 'f',  // a finding as written: "FILE:LINE: PATH: message", or JSON
    record = 'r',   // a record's output, then the end of its line
};

// Converts or checks lines into a log: the engine's output, findings,
// counts and the entries matched.  One LineWork for each job; the
// compiled map and the settings are shared, only read.
class LineWork {
  public:
    LineWork(const Settings &settings, bool validating, bool json)
        : matched(qvjson_map_size(settings.map.map.get()), 0), settings_(settings),
          validating_(validating), json_(json)
    {
    }

    // One line of file, number its line number, not longer than a record.
    void line(std::string_view text, const std::string &file, unsigned long number)
    {
        file_ = &file;
        number_ = number;
        const int verdict = qvjson_record(settings_.map.map.get(), &settings_.options, text.data(),
                                          text.size(), validating_ ? nullptr : output_.get(),
                                          on_finding, this, matched.data(), &stats);
        end(verdict, output_.text());
    }

    // A line too long to be held, whose bytes went through as they came.
    void too_long(const Line &line, const std::string &file, unsigned long number)
    {
        file_ = &file;
        number_ = number;
        end(qvjson_record_too_long(line.text.data(), line.text.size(), line.length, record_max,
                                   on_finding, this, &stats),
            {});
    }

    std::string log;  // the entries
    qvjson_record_stats stats{};
    std::vector<unsigned char> matched;
    bool failed = false;           // a line did not convert or is not valid
    std::exception_ptr exception;  // what ended the lines: the log holds those before

  private:
    void end(int verdict, std::string_view output)
    {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        if (verdict == QVJSON_RECORD_ENOMEM)
            throw std::bad_alloc();
        if (verdict < 0)
            throw std::logic_error("the record engine refused its arguments");
        if (verdict != QVJSON_RECORD_OK)
            failed = true;
        if (!validating_)
            add(Entry::record, output);
    }

    void add(Entry kind, std::string_view text)
    {
        const std::size_t size = text.size();
        log += static_cast<char>(kind);
        log.append(reinterpret_cast<const char *>(&size), sizeof size);
        log.append(text);
    }

    // The engine's callback.  Nothing thrown crosses the library; the
    // first failure ends the line.
    static void on_finding(void *context, const qvjson_finding *finding) noexcept
    {
        auto *const work = static_cast<LineWork *>(context);
        if (work->failure_)
            return;
        try {
            work->finding(*finding);
        } catch (...) {
            work->failure_ = std::current_exception();
        }
    }

    void finding(const qvjson_finding &finding)
    {
        // None is written: none is made.
        if (settings_.max_findings == 0)
            return;
        if (json_) {
            add(Entry::finding, json_finding(finding));
            return;
        }
        std::string &text = dumped_;
        text = *file_ + ":" + std::to_string(number_) + ": ";
        if (finding.pointer != nullptr) {
            text.append(finding.pointer, finding.pointer_length);
            text += ": ";
        }
        if (finding.warning != 0)
            text += "warning: ";
        text.append(finding.message, finding.message_length);
        add(Entry::finding, text);
    }

    // The finding as a JSON object: file, line, path and value where it is
    // about a member, its category, the text the writers write where there
    // is one, message.  The value and the written text are JSON texts,
    // spliced as they stand: a number keeps its spelling.
    const std::string &json_finding(const qvjson_finding &finding)
    {
        std::string &text = dumped_;
        text = "{\"file\":";
        text += json_string_text(*file_);
        text += ",\"line\":";
        text += std::to_string(number_);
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

    const Settings &settings_;
    bool validating_;
    bool json_;
    Buffer output_;
    std::string dumped_;  // a finding's text, its storage kept
    std::exception_ptr failure_;
    const std::string *file_ = nullptr;
    unsigned long number_ = 0;
};

/* ---- Jobs ------------------------------------------------------------------ */

// Lines of one file handed to a job, and what it made of them.
struct Chunk {
    Chunk(const Settings &settings, bool validating, bool json, std::string name)
        : file(std::move(name)), work(settings, validating, json)
    {
    }

    std::string file;
    unsigned long first = 0;                                 // the first line's number
    std::string text;                                        // the lines, one after another
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // each one's start and size
    LineWork work;
    bool done = false;  // under the pool's lock
};

// The lines a chunk takes before it is handed to a job.
constexpr std::size_t chunk_lines = 4096;
constexpr std::size_t chunk_bytes = std::size_t{1} << 20U;

// Worker threads that convert chunks in any order; the tool writes them in
// the order they were read.  A compiled map is shared by every thread.
class Pool {
  public:
    explicit Pool(std::size_t jobs)
    {
        threads_.reserve(jobs);
        for (std::size_t i = 0; i < jobs; ++i)
            threads_.emplace_back([this] { serve(); });
    }
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    std::size_t jobs() const noexcept { return threads_.size(); }

    void submit(Chunk *chunk)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(chunk);
        }
        work_.notify_one();
    }

    bool done(const Chunk &chunk)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return chunk.done;
    }

    void wait(const Chunk &chunk)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return chunk.done; });
    }

  private:
    void serve()
    {
        for (;;) {
            Chunk *chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                chunk = queue_.front();
                queue_.pop_front();
            }
            convert(*chunk);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                chunk->done = true;
            }
            done_.notify_all();
        }
    }

    static void convert(Chunk &chunk) noexcept
    {
        try {
            for (std::size_t i = 0; i < chunk.lines.size(); ++i) {
                const auto [start, size] = chunk.lines[i];
                chunk.work.line({chunk.text.data() + start, size}, chunk.file, chunk.first + i);
            }
        } catch (...) {
            chunk.work.exception = std::current_exception();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Chunk *> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

/* ---- The records ------------------------------------------------------------ */

class Records {
  public:
    Records(const Invocation &invocation, Output &out, bool validating)
        : invocation_(invocation), out_(out), validating_(validating),
          settings_(settings_of(invocation, !validating)),
          matched_(qvjson_map_size(settings_.map.map.get()), 0),
          work_(settings_, validating, invocation.json)
    {
        if (settings_.jobs > 1)
            pool_ = std::make_unique<Pool>(settings_.jobs);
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
        // Flushed first, so that the message appears after the results that came before it. The
        // error number is passed in because flushing may change errno.
        out_.flush();
        write_message({"cannot read ", input, ": ", std::strerror(error)});
        troubled_ = true;
    }

    // The records of fd, which messages call name; a failed read is
    // trouble, and the records read before it stay converted.  A line
    // longer than a record may be goes through to the output as it comes,
    // never held: the lines before it are written first.
    void read(const std::string &name, int fd)
    {
        Input input(fd, out_, name == "-" ? "standard input" : quoted(name), record_max);
        if (!validating_)
            input.pass_long_lines([this] { drain(); });
        // A co-process waits for the answers to the lines it wrote: before
        // the tool waits for more, every line taken is written.  While the
        // chunks are written, more input may come, and is read first.
        if (pool_) {
            input.wait_hook([this, fd] {
                submit();
                while (!pending_.empty() && !readable(fd))
                    write_front();
            });
        }
        Line line;
        file_ = name;
        try {
            for (line_number_ = 1; input.next(line); ++line_number_) {
                if (line.too_long()) {
                    drain();
                    work_.too_long(line, file_, line_number_);
                    write(work_);
                } else if (pool_) {
                    take(line.text);
                } else {
                    work_.line(line.text, file_, line_number_);
                    write(work_);
                }
            }
            drain();
        } catch (const ReadError &error) {
            drain();
            // Its own reason: errno's, or what the bytes are ("the gzip
            // data does not decompress").
            out_.flush();
            write_message(error.what());
            troubled_ = true;
        }
    }

    // A line for the jobs, into the chunk being filled, which goes to a
    // job when it is full; chunks done are written meanwhile, and the
    // reading waits while twice as many as there are jobs are pending.
    void take(std::string_view text)
    {
        if (!filling_) {
            filling_ = std::make_unique<Chunk>(settings_, validating_, invocation_.json, file_);
            filling_->first = line_number_;
        }
        filling_->lines.emplace_back(filling_->text.size(), text.size());
        filling_->text.append(text);
        if (filling_->lines.size() < chunk_lines && filling_->text.size() < chunk_bytes)
            return;
        submit();
        while (!pending_.empty() &&
               (pending_.size() > 2 * pool_->jobs() || pool_->done(*pending_.front())))
            write_front();
    }

    // Whether fd has input now, or its end.
    static bool readable(int fd) noexcept
    {
        pollfd waiting{fd, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

    void submit()
    {
        if (!filling_)
            return;
        pool_->submit(filling_.get());
        pending_.push_back(std::move(filling_));
    }

    void write_front()
    {
        pool_->wait(*pending_.front());
        const std::unique_ptr<Chunk> chunk = std::move(pending_.front());
        pending_.pop_front();
        write(chunk->work);
    }

    // Every line taken so far written, in order.
    void drain()
    {
        if (!pool_)
            return;
        submit();
        while (!pending_.empty())
            write_front();
    }

    // What work made of its lines, as one job writes it, then its counts;
    // its exception, where one ended the lines, thrown on.
    void write(LineWork &work)
    {
        const std::string &log = work.log;
        for (std::size_t at = 0; at < log.size();) {
            const auto kind = static_cast<Entry>(log[at]);
            std::size_t size = 0;
            std::memcpy(&size, log.data() + at + 1, sizeof size);
            const std::string_view text(log.data() + at + 1 + sizeof size, size);
            at += 1 + sizeof size + size;
            if (kind == Entry::record) {
                out_.append(text);
                out_.end_line();
            } else if (reporting()) {
                run_line(text, invocation_.json);
            }
        }
        work.log.clear();
        const qvjson_record_stats &stats = work.stats;
        stats_.lines += stats.lines;
        stats_.records += stats.records;
        stats_.bad_lines += stats.bad_lines;
        stats_.members += stats.members;
        stats_.findings += stats.findings;
        stats_.warnings += stats.warnings;
        stats_.failed += stats.failed;
        work.stats = {};
        for (std::size_t i = 0; i < matched_.size(); ++i)
            matched_[i] = static_cast<unsigned char>(matched_[i] | work.matched[i]);
        failed_ = failed_ || work.failed;
        if (work.exception)
            std::rethrow_exception(std::exchange(work.exception, nullptr));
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

    // A line of the run's own, a finding or the summary: where validate
    // writes its findings, or on standard error.
    void run_line(std::string_view text, bool json)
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
    std::string file_;
    unsigned long line_number_ = 0;
    bool failed_ = false;
    bool troubled_ = false;
    qvjson_record_stats stats_{};
    LineWork work_;  // the lines of one job, and those too long for a chunk
    std::unique_ptr<Chunk> filling_;
    std::deque<std::unique_ptr<Chunk>> pending_;  // handed to the jobs, in order
    // Last, so that its threads end before the chunks they convert go.
    std::unique_ptr<Pool> pool_;
};

}  // namespace

int run_record(const Invocation &invocation, Output &out)
{
    // Declared before Records is made, so it already covers the reading of the field maps in the
    // constructor, and it ends after Records has gone.
    const ExhaustionEndsTheTool exhaustion(out);
    return Records(invocation, out, false).run();
}

int run_validate(const Invocation &invocation, Output &out)
{
    const ExhaustionEndsTheTool exhaustion(out);
    // The same run with validating set: the field map is read without asking for --encode or
    // --decode, and the records themselves are not written.
    return Records(invocation, out, true).run();
}

}  // namespace qvcli
