// SPDX-License-Identifier: MIT
#include "io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

StreamError::StreamError(const std::string &what, int error)
    : std::runtime_error(what + ": " + std::strerror(error))
{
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
        if (written < 0 && errno == EINTR)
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

bool Input::next(std::string_view &line)
{
    long_line_.clear();
    while (!mark_checked_) {
        // Enough of the input to tell whether it starts with the mark.
        const std::string_view start(buffer_, end_);
        if (start.size() >= byte_order_mark.size() || at_end_ ||
            start != byte_order_mark.substr(0, start.size())) {
            if (start.substr(0, byte_order_mark.size()) == byte_order_mark)
                begin_ = byte_order_mark.size();
            mark_checked_ = true;
        } else {
            at_end_ = !fill();
        }
    }
    for (;;) {
        const char *const start = buffer_ + begin_;
        const void *const feed = std::memchr(start, '\n', end_ - begin_);
        if (feed != nullptr) {
            const auto size = static_cast<std::size_t>(static_cast<const char *>(feed) - start);
            begin_ += size + 1;
            if (long_line_.empty()) {
                line = finish({start, size});
            } else {
                long_line_.append(start, size);
                line = finish(long_line_);
            }
            return true;
        }
        if (at_end_) {
            // The last line, without a line feed.
            long_line_.append(start, end_ - begin_);
            begin_ = end_;
            if (long_line_.empty())
                return false;
            line = finish(long_line_);
            return true;
        }
        if (begin_ == 0 && end_ == sizeof buffer_) {
            // No line feed in a full buffer: the line goes on beyond it.
            long_line_.append(buffer_, end_);
            end_ = 0;
        } else {
            std::memmove(buffer_, start, end_ - begin_);
            end_ -= begin_;
        }
        begin_ = 0;
        at_end_ = !fill();
    }
}

// Reads more after end_; false at the end of the input.
bool Input::fill()
{
    if (would_block(fd_))
        output_.flush();
    for (;;) {
        const ssize_t count = read(fd_, buffer_ + end_, sizeof buffer_ - end_);
        if (count >= 0) {
            end_ += static_cast<std::size_t>(count);
            return count > 0;
        }
        if (errno != EINTR)
            throw StreamError("cannot read standard input", errno);
    }
}

std::string_view Input::finish(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

/* ---- Messages --------------------------------------------------------------- */

void write_message(std::string_view text) noexcept
{
    static constexpr std::string_view prefix = "qvjson: ";
    // Longer than any message the tool makes: a quoted value is cut short.
    char message[4096];
    const std::size_t room = sizeof message - prefix.size() - 1;
    if (text.size() > room)
        text = text.substr(0, room);
    prefix.copy(message, prefix.size());
    text.copy(message + prefix.size(), text.size());
    std::size_t size = prefix.size() + text.size();
    message[size++] = '\n';
    ssize_t written = 0;
    do {
        written = write(STDERR_FILENO, message, size);
    } while (written < 0 && errno == EINTR);
}

}  // namespace qvcli
