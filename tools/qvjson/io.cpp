// SPDX-License-Identifier: MIT
#include "io.h"

#include "values.h"

#include "qvhash.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string>

namespace qvcli {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Whether a read of fd would wait: nothing to read yet and no end seen.
bool would_block(int fd) noexcept
{
    struct pollfd ready = {fd, POLLIN, 0};
    int count = 0;
    do {
        count = poll(&ready, 1, 0);
    } while (count < 0 && errno == EINTR);
    return count == 0;
}

// After a read or write of a non-blocking fd that found it empty or full:
// waits until it is ready for events.  True where the call is worth
// making again.
bool wait_again(int fd, short events) noexcept
{
    if (errno == EINTR)
        return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    struct pollfd ready = {fd, events, 0};
    while (poll(&ready, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

/* ---- Progress and failed messages ---------------------------------------- */

// Written by the one thread of the tool only.
Progress progress_when = Progress::off;
bool progress_on_terminal = false;
unsigned long long progress_lines = 0;
unsigned long long progress_bytes = 0;
struct timespec progress_start {};
struct timespec progress_last {};
std::size_t progress_shown = 0;  // the width of a progress line drawn on the terminal
bool message_failed = false;

// Writes all of text to standard error; false where it cannot.
bool write_error(const char *text, std::size_t size) noexcept
{
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, text, size);
        if (written < 0 && wait_again(STDERR_FILENO, POLLOUT))
            continue;
        if (written <= 0)
            return false;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

double seconds_since(const struct timespec &start, const struct timespec &now) noexcept
{
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// A number of bytes in the unit that keeps it short: "512 B", "3.2 MiB".
void size_text(double bytes, char *text, std::size_t size) noexcept
{
    static constexpr const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        bytes /= 1024;
        ++unit;
    }
    static_cast<void>(unit == 0 ? std::snprintf(text, size, "%.0f B", bytes)
                                : std::snprintf(text, size, "%.1f %s", bytes, units[unit]));
}

// The progress line, redrawn where standard error is a terminal.
void show_progress(const struct timespec &now, bool last) noexcept
{
    const double elapsed = seconds_since(progress_start, now);
    const auto bytes = static_cast<double>(progress_bytes);
    char read[32];
    char rate[32];
    size_text(bytes, read, sizeof read);
    size_text(elapsed > 0 ? bytes / elapsed : 0.0, rate, sizeof rate);
    char line[160];
    const int size = std::snprintf(line, sizeof line, "%sqvjson: progress: %llu line%s, %s, %s/s",
                                   progress_on_terminal ? "\r" : "", progress_lines,
                                   progress_lines == 1 ? "" : "s", read, rate);
    if (size < 0)
        return;
    std::size_t length = static_cast<std::size_t>(size) < sizeof line - 1
                             ? static_cast<std::size_t>(size)
                             : sizeof line - 2;
    // A shorter line than the one drawn before it covers it with blanks.
    const std::size_t width = length;
    while (progress_on_terminal && length < progress_shown && length < sizeof line - 2)
        line[length++] = ' ';
    if (!progress_on_terminal || last)
        line[length++] = '\n';
    if (!write_error(line, length))
        message_failed = true;
    progress_shown = progress_on_terminal && !last ? width : 0;
    progress_last = now;
}

// Counts what an input gave, and shows it at most every half second.
void count_progress(unsigned long long lines, std::size_t bytes) noexcept
{
    if (progress_when == Progress::off)
        return;
    progress_lines += lines;
    progress_bytes += bytes;
    if (bytes == 0)
        return;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (seconds_since(progress_last, now) >= 0.5)
        show_progress(now, false);
}

}  // namespace

void start_progress(Progress when) noexcept
{
    progress_on_terminal = isatty(STDERR_FILENO) == 1;
    progress_when = when == Progress::terminal && !progress_on_terminal ? Progress::off : when;
    clock_gettime(CLOCK_MONOTONIC, &progress_start);
    progress_last = progress_start;
}

void end_progress() noexcept
{
    if (progress_when == Progress::off)
        return;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    show_progress(now, true);
    progress_when = Progress::off;
}

bool messages_failed() noexcept
{
    return message_failed;
}

// The reason in the C locale's words: the tool sets no locale.
StreamError::StreamError(const char *what, int error) noexcept : error_(error), text_()
{
    static_cast<void>(std::snprintf(text_, sizeof text_, "%s: %s", what, std::strerror(error)));
}

StreamError::StreamError(std::string_view name, int error, const char *why) noexcept
    : error_(error), text_()
{
    static_cast<void>(std::snprintf(text_, sizeof text_, "cannot read %.*s: %s",
                                    static_cast<int>(name.size()), name.data(),
                                    why != nullptr ? why : std::strerror(error)));
}

/* ---- Output --------------------------------------------------------------- */

void Output::redirect(int fd, std::string_view name)
{
    static_cast<void>(std::snprintf(cannot_write_, sizeof cannot_write_, "cannot write %.*s",
                                    static_cast<int>(name.size()), name.data()));
    fd_ = fd;
}

void Output::flush()
{
    const std::size_t size = used_;
    used_ = 0;
    write_all(buffer_, size);
}

void Output::append_long(std::string_view text)
{
    flush();
    if (text.size() < sizeof buffer_) {
        text.copy(buffer_, text.size());
        used_ = text.size();
    } else {
        write_all(text.data(), text.size());
    }
}

void Output::write_all(const char *data, std::size_t size)
{
    if (failed_)
        return;
    while (size > 0) {
        const ssize_t written = write(fd_, data, size);
        if (written < 0 && wait_again(fd_, POLLOUT))
            continue;
        if (written <= 0) {
            failed_ = true;
            throw StreamError(cannot_write_, written < 0 ? errno : EIO);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

/* ---- Input ---------------------------------------------------------------- */

namespace {

// The magic bytes that a compressed input starts with: gzip's, which the
// tool reads, and those of the formats it does not, which it names.
constexpr std::string_view gzip_magic = "\x1f\x8b";
struct Format {
    std::string_view magic;
    const char *refusal;
};
constexpr Format unread_formats[] = {
    {std::string_view("\xfd"
                      "7zXZ\0",
                      6),
     "compressed with xz, which qvjson does not read: decompress it first (xz -dc)"},
    {"\x28\xb5\x2f\xfd",
     "compressed with zstd, which qvjson does not read: decompress it first (zstd -dc)"},
    {"BZh", "compressed with bzip2, which qvjson does not read: decompress it first (bzip2 -dc)"},
};

// bzip2's "BZh", a block size from 1 to 9 and the magic of its first block.
bool bzip2_start(std::string_view bytes) noexcept
{
    constexpr std::string_view block = "1AY&SY";
    if (bytes.size() > 3 && (bytes[3] < '1' || bytes[3] > '9'))
        return false;
    const std::string_view rest = bytes.size() > 4 ? bytes.substr(4) : std::string_view();
    return rest.substr(0, block.size()) == block.substr(0, rest.size());
}

// Whether bytes, the start of an input, are or may become the start of
// the magic; whole: they hold all of it.
bool starts_as(std::string_view bytes, std::string_view magic, bool &whole) noexcept
{
    const std::size_t common = bytes.size() < magic.size() ? bytes.size() : magic.size();
    if (bytes.substr(0, common) != magic.substr(0, common))
        return false;
    whole = bytes.size() >= magic.size();
    return true;
}

}  // namespace

// The most bytes of compressed input read at once, and the most that
// find_coding reads before it knows the format, which then move into it.
constexpr std::size_t compressed_block = std::size_t{1} << 16U;

// A gzip stream's state and the compressed bytes read ahead of it.
struct Input::Inflater {
    z_stream stream{};
    bool ended = false;      // a member's end was reached
    bool input_end = false;  // the compressed input has no more bytes
    char in[compressed_block];

    Inflater()
    {
        // 16 + the largest window: gzip's header and trailer, checked.
        const int status = inflateInit2(&stream, 16 + MAX_WBITS);
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (status != Z_OK)
            throw std::runtime_error("zlib does not start: " + std::to_string(status));
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    ~Inflater() { static_cast<void>(inflateEnd(&stream)); }
};

Input::Input(int fd, Output &output, std::string name, std::size_t max, bool counted)
    : fd_(fd), output_(output), name_(std::move(name)), max_(max), size_(max + 2),
      buffer_(std::make_unique<char[]>(size_)), counted_(counted)
{
    // The start of a long line is kept from the buffer.
    if (max < Line::prefix_max)
        throw std::invalid_argument("Input: a line of at least 320 bytes");
}

Input::~Input() = default;

// Reads up to size bytes of the input itself into into; 0 at its end.
std::size_t Input::read_some(char *into, std::size_t size)
{
    if (would_block(fd_)) {
        if (before_waiting_)
            before_waiting_();
        output_.flush();
    }
    for (;;) {
        const ssize_t count = read(fd_, into, size);
        if (count >= 0) {
            if (counted_)
                count_progress(0, static_cast<std::size_t>(count));
            return static_cast<std::size_t>(count);
        }
        if (!wait_again(fd_, POLLIN))
            throw ReadError(name_, errno);
    }
}

// Reads the start of the input, as much as tells whether it is compressed,
// and never more than is there without waiting once a byte tells it is
// not: a co-process that writes "1" and a line feed has its answer.
void Input::find_coding()
{
    coding_found_ = true;
    for (;;) {
        const std::string_view start(buffer_.get(), end_);
        bool whole = false;
        bool undecided = false;
        if (starts_as(start, gzip_magic, whole)) {
            if (whole) {
                static_assert(sizeof inflater_->in == compressed_block, "the start fits");
                inflater_ = std::make_unique<Inflater>();
                std::memcpy(inflater_->in, buffer_.get(), end_);
                inflater_->stream.next_in = reinterpret_cast<Bytef *>(inflater_->in);
                inflater_->stream.avail_in = qvhash::narrow<uInt>(end_);
                end_ = 0;
                return;
            }
            undecided = true;
        }
        for (const Format &format : unread_formats) {
            if (!starts_as(start, format.magic, whole) ||
                (format.magic == "BZh" && !bzip2_start(start)))
                continue;
            if (whole && (format.magic != "BZh" || start.size() >= 10))
                throw ReadError(name_, ENOTSUP, format.refusal);
            undecided = true;
        }
        if (!undecided || ended_)
            return;
        // No more than the inflater holds, should they be compressed.
        const std::size_t room = std::min(size_, compressed_block) - end_;
        const std::size_t count = read_some(buffer_.get() + end_, room);
        end_ += count;
        ended_ = count == 0;
    }
}

// Decompresses more after end_; false at the end of the input.
bool Input::inflate_some()
{
    Inflater &inflater = *inflater_;
    z_stream &stream = inflater.stream;
    const std::size_t room = size_ - end_;
    stream.next_out = reinterpret_cast<Bytef *>(buffer_.get() + end_);
    stream.avail_out = static_cast<uInt>(room);
    while (stream.avail_out == room) {
        if (stream.avail_in == 0 && !inflater.input_end) {
            const std::size_t count = read_some(inflater.in, sizeof inflater.in);
            inflater.input_end = count == 0;
            stream.next_in = reinterpret_cast<Bytef *>(inflater.in);
            stream.avail_in = static_cast<uInt>(count);
        }
        if (stream.avail_in == 0 && inflater.input_end) {
            if (!inflater.ended)
                throw ReadError(name_, EIO, "the gzip data is cut short");
            return false;
        }
        // Another member after the end of one, as gzip writes when files
        // are joined.
        if (inflater.ended) {
            if (inflateReset(&stream) != Z_OK)
                throw ReadError(name_, EIO, "the gzip data does not decompress");
            inflater.ended = false;
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            inflater.ended = true;
        } else if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            throw ReadError(name_, EBADMSG, "not gzip data, or corrupt gzip data");
        }
    }
    end_ += room - stream.avail_out;
    return true;
}

bool Input::skip_mark()
{
    // Enough of the input to tell whether it starts with the mark.
    while (end_ < byte_order_mark.size() && !at_end_ &&
           std::string_view(buffer_.get(), end_) == byte_order_mark.substr(0, end_))
        at_end_ = !fill();
    if (std::string_view(buffer_.get(), end_).substr(0, byte_order_mark.size()) == byte_order_mark)
        begin_ = byte_order_mark.size();
    return true;
}

bool Input::next(Line &line)
{
    if (!mark_checked_)
        mark_checked_ = skip_mark();
    for (;;) {
        const char *const start = buffer_.get() + begin_;
        const std::size_t size = end_ - begin_;
        const void *const feed = std::memchr(start, '\n', size);
        if (feed != nullptr || (at_end_ && (size != 0 || passing_over_))) {
            const std::size_t length =
                feed != nullptr ? static_cast<std::size_t>(static_cast<const char *>(feed) - start)
                                : size;
            begin_ += feed != nullptr ? length + 1 : length;
            end_line(line, start, length);
            if (counted_)
                count_progress(1, 0);
            return true;
        }
        if (at_end_)
            return false;
        make_room();
        at_end_ = !fill();
    }
}

// The line that ends with the length bytes at start, without a carriage
// return at its end.
void Input::end_line(Line &line, const char *start, std::size_t length)
{
    if (passing_over_ && passing_through_) {
        // A carriage return held back at a block's end is among the bytes.
        passing_over_ = false;
        const std::size_t end = length != 0 && start[length - 1] == '\r' ? length - 1 : length;
        output_.append({start, end});
        line.text = {prefix_, prefix_size_};
        line.length = long_length_ + end;
        return;
    }
    if (passing_over_) {
        passing_over_ = false;
        const bool ends_in_return = length != 0 ? start[length - 1] == '\r' : long_ends_in_return_;
        line.text = {prefix_, prefix_size_};
        line.length = long_length_ + length - (ends_in_return ? 1 : 0);
        return;
    }
    line.text = {start, length};
    if (!line.text.empty() && line.text.back() == '\r')
        line.text.remove_suffix(1);
    line.length = line.text.size();
    // One byte more than max and a line feed fit the buffer.
    if (line.length > max_)
        line.text = line.text.substr(0, Line::prefix_max);
}

// Room for more of a line that has no line feed yet: the line moved to the
// start of the buffer, or, past line_max, its start kept and the rest
// counted.
void Input::make_room()
{
    const std::size_t size = end_ - begin_;
    if (passing_over_ && passing_through_) {
        pass_through(size);
        return;
    }
    if (passing_over_) {
        long_length_ += size;
        if (size != 0)
            long_ends_in_return_ = buffer_[end_ - 1] == '\r';
        begin_ = end_ = 0;
        return;
    }
    std::memmove(buffer_.get(), buffer_.get() + begin_, size);
    begin_ = 0;
    end_ = size;
    // max + 2 bytes and no line feed: longer than max even without a
    // carriage return at the end.
    if (end_ == size_) {
        passing_over_ = true;
        prefix_size_ = Line::prefix_max;
        std::memcpy(prefix_, buffer_.get(), prefix_size_);
        long_length_ = end_;
        long_ends_in_return_ = buffer_[end_ - 1] == '\r';
        end_ = 0;
        if (passing_through_) {
            if (before_passing_)
                before_passing_();
            long_length_ = 0;
            end_ = size_;
            pass_through(size_);
        }
    }
}

// The size bytes at begin_ of a long line written to the output, but for
// a carriage return at their end, kept at the start of the buffer: it is
// the line's only where no line feed follows it.
void Input::pass_through(std::size_t size)
{
    const std::size_t held = size != 0 && buffer_[begin_ + size - 1] == '\r' ? 1 : 0;
    output_.append({buffer_.get() + begin_, size - held});
    long_length_ += size - held;
    begin_ = 0;
    end_ = held;
    if (held != 0)
        buffer_[0] = '\r';
}

// Reads more after end_; false at the end of the input.
bool Input::fill()
{
    const std::size_t before = end_;
    if (!coding_found_) {
        find_coding();
        if (end_ != before)
            return true;
    }
    if (inflater_)
        return inflate_some();
    // Once the end is seen it is not read for again: a terminal would wait.
    if (ended_)
        return false;
    const std::size_t count = read_some(buffer_.get() + end_, size_ - end_);
    end_ += count;
    ended_ = count == 0;
    return count > 0;
}

/* ---- Small files ------------------------------------------------------------ */

std::string read_file_text(const std::string &name, std::size_t max)
{
    const std::string shown = quoted(name);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ReadError(shown, errno);
    // Nothing is written while a file is read whole: no output to flush.
    static Output nothing(-1);
    std::string text;
    try {
        Input input(fd, nothing, shown, max, false);
        Line line;
        bool first = true;
        while (input.next(line)) {
            if (line.too_long() || text.size() + line.length + 1 > max + 1) {
                char why[64];
                static_cast<void>(
                    std::snprintf(why, sizeof why, "it is larger than %zu bytes", max));
                throw ReadError(shown, EFBIG, why);
            }
            if (!first)
                text += '\n';
            text.append(line.text);
            first = false;
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return text;
}

/* ---- Messages --------------------------------------------------------------- */

namespace {

// One line on standard error in one write, a progress line drawn on the
// terminal covered first.
void write_error_line(const char *message, std::size_t size) noexcept
{
    if (progress_shown != 0) {
        char blank[160];
        const std::size_t width =
            progress_shown < sizeof blank - 2 ? progress_shown : sizeof blank - 2;
        blank[0] = '\r';
        std::memset(blank + 1, ' ', width);
        blank[width + 1] = '\r';
        progress_shown = 0;
        if (!write_error(blank, width + 2))
            message_failed = true;
    }
    if (!write_error(message, size))
        message_failed = true;
}

}  // namespace

void write_message(std::initializer_list<std::string_view> parts) noexcept
{
    static constexpr std::string_view prefix = "qvjson: ";
    // Longer than any message the tool makes: a quoted value is cut short.
    char message[4096];
    std::size_t size = prefix.copy(message, prefix.size());
    for (const std::string_view part : parts)
        size += part.copy(message + size, sizeof message - 1 - size);
    message[size++] = '\n';
    write_error_line(message, size);
}

void write_error_text(std::string_view line)
{
    std::string message(line);
    message += '\n';
    write_error_line(message.data(), message.size());
}

}  // namespace qvcli
