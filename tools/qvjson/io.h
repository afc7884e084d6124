// SPDX-License-Identifier: MIT
// The tool's standard streams: output in blocks, input by lines, and
// messages each written whole.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qvcli {

// A read or write of a stream failed: what, and errno's reason.  Made and
// copied without allocating, so that memory exhausted cannot take the
// place of the reason.
class StreamError : public std::exception {
  public:
    StreamError(const char *what, int error) noexcept;
    const char *what() const noexcept override { return text_; }
    int error() const noexcept { return error_; }

  protected:
    // "cannot read NAME: " and the reason: errno's, or why where it is set.
    StreamError(std::string_view name, int error, const char *why = nullptr) noexcept;

  private:
    int error_;
    char text_[160];
};

// A read of an input failed.  A command that reads several inputs reports
// it and goes on with the next; a failed write stays the end of the tool.
class ReadError : public StreamError {
  public:
    ReadError(std::string_view name, int error) noexcept : StreamError(name, error) {}
    // An input whose bytes are not what they say they are (a gzip stream
    // that is cut short or corrupt, a format the tool does not read): what()
    // says why, and error() is the nearest errno.
    ReadError(std::string_view name, int error, const char *why) noexcept
        : StreamError(name, error, why)
    {
    }
};

// Standard output in blocks of 64 KiB.  A block is written when it is full,
// when flush() is called (before a read that would block, before a message,
// at the end) and, line-buffered, at the end of every line.  A descriptor
// left non-blocking is waited for when it is full.  A failed write throws
// StreamError, and the output stays failed: nothing more is written, and
// flush() does nothing.
class Output {
  public:
    explicit Output(int fd) noexcept : fd_(fd) {}
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() = default;

    void set_line_buffered(bool on) noexcept { line_buffered_ = on; }
    // Writes to fd instead, which messages call name ("-o FILE"): nothing
    // has been written yet.  "cannot write NAME" is made here, so that a
    // failed write does not allocate.
    void redirect(int fd, std::string_view name);

    void append(std::string_view text)
    {
        if (text.size() <= sizeof buffer_ - used_) {
            text.copy(buffer_ + used_, text.size());
            used_ += text.size();
        } else {
            append_long(text);
        }
    }
    void append(char c)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = c;
    }
    // A line feed, and with --line-buffered the line written.
    void end_line()
    {
        append('\n');
        if (line_buffered_)
            flush();
    }
    void flush();

  private:
    void append_long(std::string_view text);
    void write_all(const char *data, std::size_t size);

    int fd_;
    bool line_buffered_ = false;
    bool failed_ = false;
    std::size_t used_ = 0;
    char cannot_write_[std::size_t{1} << 10U] = "cannot write standard output";
    char buffer_[std::size_t{1} << 16U];
};

// The longest line of standard input that the tool reads, its line feed
// and a carriage return before it not counted.  No name comes near it, nor
// any timestamp text.
constexpr std::size_t line_max = std::size_t{1} << 16U;

// A line of standard input: its text, or for a line longer than line_max
// its first prefix_max bytes (enough for the 80 characters a message
// quotes) and its length, without the carriage return.
struct Line {
    static constexpr std::size_t prefix_max = 320;
    std::string_view text;
    std::size_t length = 0;
    bool too_long() const noexcept { return length > text.size(); }
};

// An input, standard input or a file, a line at a time, in one buffer of the longest line (by
// default line_max bytes), a carriage return and a line feed.  An input
// that starts with gzip's magic bytes is decompressed as it is read (its
// members one after the other, as zcat reads them); one that starts with
// those of xz, zstd or bzip2 is refused with ReadError.  A longer
// line is passed over without being kept, so that the memory the tool
// takes stays the same whatever the input.  The output is
// flushed before a read that would block, so that a co-process that writes
// a line and waits has every answer before the tool waits for the next.  A
// descriptor left non-blocking is waited for, as a blocking one would be.
class Input {
  public:
    // A reader of lines of up to max bytes (at least Line::prefix_max) of
    // the input that messages call name; its buffer is taken once, here.
    // Its lines and bytes count towards --progress unless counted is false.
    Input(int fd, Output &output, std::string name = "standard input", std::size_t max = line_max,
          bool counted = true);
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    ~Input();

    // The next line, without its line feed and a carriage return before
    // it; a UTF-8 byte-order mark at the start of the input is skipped.
    // The text is valid up to the next call.  False at the end of the
    // input.  A failed read throws ReadError.
    bool next(Line &line);

    // The input as messages name it.
    const std::string &name() const noexcept { return name_; }

    // A line longer than max goes to the output as it is read, without a
    // carriage return at its end, and next() gives its prefix and length
    // as for any long line: the line is written whole, never held.
    // before_waiting, where set, is called before a read that would wait,
    // before the output is flushed: a caller that holds lines back writes
    // them, so that a co-process has every answer.
    void wait_hook(std::function<void()> before_waiting)
    {
        before_waiting_ = std::move(before_waiting);
    }

    // before_passing, where set, is called before the first byte of each
    // such line goes to the output.
    void pass_long_lines(std::function<void()> before_passing = {})
    {
        passing_through_ = true;
        before_passing_ = std::move(before_passing);
    }

  private:
    struct Inflater;
    bool fill();
    std::size_t read_some(char *into, std::size_t size);
    void find_coding();
    bool inflate_some();
    bool skip_mark();
    void end_line(Line &line, const char *start, std::size_t length);
    void make_room();
    void pass_through(std::size_t size);

    int fd_;
    Output &output_;
    std::string name_;
    bool at_end_ = false;
    bool mark_checked_ = false;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // The start and the length so far of a line longer than max_, and
    // whether the last of its bytes so far is a carriage return.
    bool passing_over_ = false;
    bool passing_through_ = false;
    std::function<void()> before_passing_;
    std::function<void()> before_waiting_;
    std::size_t long_length_ = 0;
    bool long_ends_in_return_ = false;
    std::size_t prefix_size_ = 0;
    char prefix_[Line::prefix_max];
    std::size_t max_;   // the longest line
    std::size_t size_;  // it, a carriage return and a line feed
    std::unique_ptr<char[]> buffer_;
    bool coding_found_ = false;
    bool ended_ = false;                  // a read found the end of the input
    bool counted_;                        // towards --progress
    std::unique_ptr<Inflater> inflater_;  // for gzip input
};

// The text of a small file, such as a field map, read whole as an Input
// reads it: gzip decompressed, a UTF-8 byte-order mark at its start
// skipped (as Python's utf-8-sig takes it), each carriage return before a
// line feed dropped.  ReadError where it cannot be read (a directory says
// "Is a directory", where open() alone would take it) or holds more than
// max bytes.  Messages name it "NAME", quoted.
std::string read_file_text(const std::string &name, std::size_t max);

// --progress: how many lines and bytes the inputs have given, and the rate,
// on standard error, redrawn in place on a terminal and a line at a time
// elsewhere, at most every half second, and once more at the end.
enum class Progress { off, terminal, always };
void start_progress(Progress when) noexcept;
void end_progress() noexcept;

// Whether a message or a progress line could not be written to standard
// error: the tool then exits with status 2, for trouble.
bool messages_failed() noexcept;

// "qvjson: " and the parts of a message on standard error, with a line
// feed, in one write, so that the messages of tools that share the stream
// do not interleave.  Nothing is allocated: a message about trouble,
// memory exhausted among it, never fails for want of memory.
void write_message(std::initializer_list<std::string_view> parts) noexcept;
inline void write_message(std::string_view text) noexcept
{
    write_message({text});
}

// A line of standard error as it stands, without "qvjson: " (a JSON
// finding), in one write as write_message writes; it allocates.
void write_error_text(std::string_view line);

}  // namespace qvcli
