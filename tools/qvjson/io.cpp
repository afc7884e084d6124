// SPDX-License-Identifier: MIT
#include "io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace

// The reason in the C locale's words: the tool sets no locale.
StreamError::StreamError(const char *what, int error) noexcept : error_(error), text_()
{
    static_cast<void>(std::snprintf(text_, sizeof text_, "%s: %s", what, std::strerror(error)));
}

StreamError::StreamError(std::string_view name, int error) noexcept : error_(error), text_()
{
    static_cast<void>(std::snprintf(text_, sizeof text_, "cannot read %.*s: %s",
                                    static_cast<int>(name.size()), name.data(),
                                    std::strerror(error)));
}

/* ---- Output --------------------------------------------------------------- */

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
            throw StreamError("cannot write standard output", written < 0 ? errno : EIO);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

/* ---- Input ---------------------------------------------------------------- */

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
    if (would_block(fd_))
        output_.flush();
    for (;;) {
        const ssize_t count = read(fd_, buffer_.get() + end_, size_ - end_);
        if (count >= 0) {
            end_ += static_cast<std::size_t>(count);
            return count > 0;
        }
        if (!wait_again(fd_, POLLIN))
            throw ReadError(name_, errno);
    }
}

/* ---- Messages --------------------------------------------------------------- */

void write_message(std::initializer_list<std::string_view> parts) noexcept
{
    static constexpr std::string_view prefix = "qvjson: ";
    // Longer than any message the tool makes: a quoted value is cut short.
    char message[4096];
    std::size_t size = prefix.copy(message, prefix.size());
    for (const std::string_view part : parts)
        size += part.copy(message + size, sizeof message - 1 - size);
    message[size++] = '\n';
    ssize_t written = 0;
    do {
        written = write(STDERR_FILENO, message, size);
    } while (written < 0 && wait_again(STDERR_FILENO, POLLOUT));
}

}  // namespace qvcli
