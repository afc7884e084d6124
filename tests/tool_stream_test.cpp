// SPDX-License-Identifier: MIT
// The tool's streams: how many writes it makes, counted by tracing its
// system calls, and its answers to a co-process that waits for each one.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<char *> argv_of(std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> tool_args(const std::vector<std::string> &args)
{
    std::vector<std::string> all = {QVJSON_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

/* ---- Write counts ------------------------------------------------------------ */

struct Writes {
    bool traced = false;  // false where the system does not allow it
    std::string why_not;
    long out = 0;  // write calls on standard output
    long err = 0;  // and on standard error
    int status = -1;
};

#ifdef PTRACE_GET_SYSCALL_INFO
// In the child: input from in, output to /dev/null, stopped until the parent
// traces it, then the program of argv.
[[noreturn]] void exec_traced(std::FILE *in, const std::vector<char *> &argv)
{
    dup2(fileno(in), STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // LeakSanitizer stops the process with ptrace of its own at the end,
    // which a traced process cannot.
    const char *const asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)
        _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

// Follows the traced child from its first stop to its end, counting its
// writes into writes, its last wait status into status; false where the
// kernel cannot say which call stopped it.
bool follow_writes(pid_t child, Writes &writes, int &status)
{
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal_to_pass = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_pass) != 0)
            throw std::runtime_error(std::string("ptrace: ") + std::strerror(errno));
        signal_to_pass = 0;
        if (waitpid(child, &status, 0) != child)
            throw std::runtime_error("waitpid failed");
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return true;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            struct __ptrace_syscall_info info {};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return false;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) {
                writes.out += info.entry.args[0] == 1 ? 1 : 0;
                writes.err += info.entry.args[0] == 2 ? 1 : 0;
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            signal_to_pass = WSTOPSIG(status);
        }
    }
}
#endif

// Runs the tool with input from a file and its output to /dev/null, and
// counts its write(2) calls on descriptors 1 and 2 at their entry, as a
// debugger sees them (PTRACE_GET_SYSCALL_INFO, Linux 5.3).  This counts
// the calls themselves, where reading the output through a pipe would only
// see how the kernel joined or split them.
Writes count_writes(const std::vector<std::string> &args, const std::string &input)
{
    Writes writes;
#ifndef PTRACE_GET_SYSCALL_INFO
    static_cast<void>(args);
    static_cast<void>(input);
    writes.why_not = "the C library does not declare PTRACE_GET_SYSCALL_INFO";
    return writes;
#else
    std::FILE *const in = std::tmpfile();
    if (in == nullptr || std::fwrite(input.data(), 1, input.size(), in) != input.size() ||
        std::fflush(in) != 0)
        throw std::runtime_error("cannot write the input");
    std::rewind(in);
    std::vector<std::string> all = tool_args(args);
    std::vector<char *> argv = argv_of(all);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        exec_traced(in, argv);
    static_cast<void>(std::fclose(in));

    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        waitpid(child, &status, 0);
        writes.why_not = "the system does not allow tracing a child (ptrace)";
        return writes;
    }
    if (!follow_writes(child, writes, status)) {
        writes.why_not = "the kernel has no PTRACE_GET_SYSCALL_INFO (Linux 5.3)";
        return writes;
    }
    writes.traced = true;
    writes.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return writes;
#endif
}

std::string lines_of_codes(int count, int bad_every = 0)
{
    std::string input;
    for (int i = 1; i <= count; ++i)
        input += bad_every != 0 && i % bad_every == 0 ? "x\n" : std::to_string(i % 7) + "\n";
    return input;
}

constexpr int many_lines = 100000;

TEST(ToolWrites, BulkInputGoesOutInLargeBlocks)
{
    const Writes writes = count_writes({"encode", "job_state"}, lines_of_codes(many_lines));
    if (!writes.traced)
        GTEST_SKIP() << writes.why_not;
    EXPECT_EQ(writes.status, 0);
    EXPECT_EQ(writes.err, 0);
    // About 900 KB of output: each write carries at least 16 KiB.
    EXPECT_GE(writes.out, 1);
    EXPECT_LE(writes.out, 900000 / 16384 + 1);
}

// Fewer lines: every traced call costs the tracer two stops.
TEST(ToolWrites, LineBufferedWritesEachLine)
{
    constexpr int lines = 2000;
    for (const auto &args : {std::vector<std::string>{"--line-buffered", "encode", "job_state"},
                             std::vector<std::string>{"encode", "job_state", "--line-buffered"}}) {
        const Writes writes = count_writes(args, lines_of_codes(lines));
        if (!writes.traced)
            GTEST_SKIP() << writes.why_not;
        EXPECT_EQ(writes.status, 0);
        EXPECT_EQ(writes.out, lines);
    }
}

// Each message in one call: a message cut in pieces would interleave with
// those of other processes writing to the same place.
TEST(ToolWrites, EachMessageIsOneWrite)
{
    const Writes writes = count_writes({"encode", "job_state"}, lines_of_codes(1000, 10));
    if (!writes.traced)
        GTEST_SKIP() << writes.why_not;
    EXPECT_EQ(writes.status, 1);
    EXPECT_EQ(writes.err, 100);
    // The results before each message go out before it, and no more.
    EXPECT_LE(writes.out, 101);

    const Writes usage = count_writes({"encode", "no_such_kind"}, "");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, 1);
}

/* ---- A co-process ------------------------------------------------------------- */

class CoProcess {
  public:
    explicit CoProcess(const std::vector<std::string> &args)
    {
        int in[2];
        int out[2];
        int err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> all = tool_args(args);
        std::vector<char *> argv = argv_of(all);
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                close(fd);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        to_ = in[1];
        from_ = out[0];
        errors_ = err[0];
    }
    CoProcess(const CoProcess &) = delete;
    CoProcess &operator=(const CoProcess &) = delete;
    ~CoProcess()
    {
        close_input();
        close(from_);
        close(errors_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void send(const std::string &line) const { send_raw(line + "\n"); }
    void send_raw(const std::string &text) const
    {
        ASSERT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // One line from standard output or error.  Where there is none, what
    // came of one after "(no answer) " when the tool waits for input that
    // has not come, or after "(end) " when it has closed the stream.
    std::string receive(bool from_errors = false)
    {
        std::string &pending = from_errors ? pending_errors_ : pending_;
        const int fd = from_errors ? errors_ : from_;
        for (;;) {
            const std::string::size_type feed = pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = pending.substr(0, feed);
                pending.erase(0, feed + 1);
                return line;
            }
            struct pollfd ready = {fd, POLLIN, 0};
            // How often the tool is looked at while it is silent, not how
            // long it is given: it is waited for as long as it works.
            int count = poll(&ready, 1, 20);
            if (count == 0 && waits_for_input()) {
                // What it wrote before it went to wait is there to read.
                count = poll(&ready, 1, 0);
                if (count == 0)
                    return "(no answer) " + pending;
            }
            if (count < 0 && errno != EINTR)
                throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
            if (count <= 0)
                continue;
            char buffer[4096];
            const ssize_t read_count = read(fd, buffer, sizeof buffer);
            if (read_count <= 0)
                return "(end) " + pending;
            pending.append(buffer, static_cast<std::size_t>(read_count));
        }
    }

    // Whether the system shows what the tool waits for (/proc/PID/syscall,
    // Linux), without which a silent tool is waited for without end.
    bool watched() const { return syscall_of().has_value(); }

    void close_input()
    {
        if (to_ >= 0)
            close(to_);
        to_ = -1;
    }

    int status()
    {
        close_input();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    struct Syscall {
        bool asleep;  // in a system call, which the rest describe
        long number;
        unsigned long first_argument;
    };

    // What the tool does as the system shows it; nothing where it does not.
    std::optional<Syscall> syscall_of() const
    {
        if (pid_ <= 0)
            return std::nullopt;
        const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
        std::FILE *const file = std::fopen(path.c_str(), "r");
        if (file == nullptr)
            return std::nullopt;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        static_cast<void>(std::fclose(file));
        if (!read)
            return std::nullopt;
        // "NUMBER 0xFIRST_ARGUMENT ..." in a system call, "running" outside one.
        Syscall call{};
        char *number_end = nullptr;
        call.number = std::strtol(line, &number_end, 10);
        char *argument_end = nullptr;
        if (number_end != line && std::strncmp(number_end, " 0x", 3) == 0)
            call.first_argument = std::strtoul(number_end + 3, &argument_end, 16);
        call.asleep = argument_end != nullptr && argument_end != number_end + 3;
        const bool runs = !call.asleep && std::strncmp(line, "running", 7) == 0;
        return call.asleep || runs ? std::optional<Syscall>(call) : std::nullopt;
    }

    // The tool waits for input that has not come: the pipe to it is empty,
    // and after that it is asleep in read(2) on its standard input.  Asleep
    // there, it has written all it has to say about the input so far, as it
    // writes before it reads.
    bool waits_for_input() const
    {
        int unread = 0;
        if (ioctl(to_, FIONREAD, &unread) != 0 || unread != 0)
            return false;
        const std::optional<Syscall> call = syscall_of();
        return call && call->asleep && call->number == SYS_read &&
               call->first_argument == STDIN_FILENO;
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int errors_ = -1;
    std::string pending_;
    std::string pending_errors_;
};

struct Exchange {
    std::string line;          // written to the tool
    std::string answer;        // the line it must write back before it waits again
    std::string message = {};  // the start of a message on standard error
};

struct Session {
    std::vector<std::string> args;
    std::vector<Exchange> exchanges;
    int status;
};

// A program that writes one line and waits for the answer before the next:
// the tool must write each answer before it waits for more input, whether
// line-buffered or not.
TEST(ToolCoProcess, AnswersEachLineBeforeWaitingForTheNext)
{
    const Session sessions[] = {
        {{"encode", "job_state"},
         {{"1", "Active"}, {"-4", "Deleted"}, {"99", "UnknownValue 99"}, {"3", "Done"}},
         0},
        {{"decode", "--json", "job_state"}, {{"\"Active\"", "1"}, {"Done", "3"}}, 0},
        {{"time"},
         {{"1370088000.25", "2013-06-01 12:00:00.25 UTC"}, {"0", "1970-01-01 00:00:00 UTC"}},
         0},
        {{"parse-time"}, {{"2013-06-01 12:00:00.5 UTC", "1370088000.500000"}}, 0},
        {{"status"}, {{"0", "the requested operation succeeded"}}, 0},
        {{"encode", "job_type"},
         {{"0", "Backup"},
          {"x", "", "qvjson: encode job_type: line 2: \"x\" is not an integer"},
          {"1", "Archive"}},
         1},
        {{"decode", "retry_reason"},
         {{"UnknownValue 4294967297", "1", "qvjson: decode retry_reason: line 1: warning: "}},
         0},
        // Lines held back for the jobs are written before the tool waits.
        {{"record", "--encode", "--field", "s=job_state", "--jobs", "2"},
         {{"{\"s\":1}", "{\"s\":\"Active\"}"},
          {"{\"s\":\"x\"}", "{\"s\":\"x\"}", "qvjson: -:2: /s: \"x\" is not a code"},
          {"{\"s\":3}", "{\"s\":\"Done\"}"}},
         1},
        {{"validate", "--field", "s=job_state", "--jobs", "3"},
         {{"{\"s\":\"Actve\"}", "-:1: /s: \"Actve\" is not a name of job_state"}},
         1},
    };
    for (const bool line_buffered : {false, true}) {
        for (const Session &session : sessions) {
            std::vector<std::string> args = session.args;
            if (line_buffered)
                args.insert(args.begin(), "--line-buffered");
            SCOPED_TRACE(::testing::PrintToString(args));
            CoProcess tool(args);
            for (const Exchange &exchange : session.exchanges) {
                SCOPED_TRACE(exchange.line);
                tool.send(exchange.line);
                if (!exchange.message.empty()) {
                    const std::string message = tool.receive(true);
                    EXPECT_EQ(message.rfind(exchange.message, 0), 0U) << message;
                }
                EXPECT_EQ(tool.receive(), exchange.answer);
            }
            EXPECT_EQ(tool.status(), session.status);
            EXPECT_EQ(tool.receive(), "(end) ");
        }
    }
}

// A line that comes in pieces, a byte-order mark among them, is answered
// when it is complete, and only then.
TEST(ToolCoProcess, ALineInPiecesIsAnsweredWhenComplete)
{
    CoProcess tool({"decode", "job_state"});
    if (!tool.watched())
        GTEST_SKIP() << "the system does not show what the tool waits for (/proc/PID/syscall)";
    // Each piece is read on its own: the tool waits for more after each.
    for (const char *piece : {"\xEF", "\xBB",
                              "\xBF"
                              "Ac",
                              "tive"}) {
        SCOPED_TRACE(piece);
        tool.send_raw(piece);
        EXPECT_EQ(tool.receive(), "(no answer) ");
        EXPECT_EQ(tool.receive(true), "(no answer) ");
    }
    tool.send_raw("\nDone\n");
    EXPECT_EQ(tool.receive(), "1");
    EXPECT_EQ(tool.receive(), "3");
    EXPECT_EQ(tool.status(), 0);
    EXPECT_EQ(tool.receive(), "(end) ");
    EXPECT_EQ(tool.receive(true), "(end) ");
}

/* ---- Non-blocking streams ----------------------------------------------------- */

// The state of a process's main thread as /proc shows it: 'S' while it
// waits, 'Z' once it has ended; 0 where it is gone.
char process_state(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::string::size_type name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? '\0' : text[name_end + 2];
}

// Until the process waits (for input, or for room for its output) or has
// ended: then it has done all it can with what it has been given.
void until_waiting(pid_t pid)
{
    for (char state = process_state(pid); state != 'S' && state != 'Z' && state != '\0';
         state = process_state(pid))
        sched_yield();
}

// The parent's side of the turns: until the tool's output ends, each turn
// gives it what input the pipe to fd in takes (closing the pipe once all of
// it is sent) and then takes all the output there is at fd out into
// received.  Returns the bytes of input sent; closes in.
std::size_t take_turns(pid_t child, int in, int out, const std::string &input,
                       std::string &received)
{
    std::size_t sent = 0;
    bool input_open = true;
    for (bool output_open = true; output_open;) {
        until_waiting(child);
        while (input_open && sent < input.size()) {
            const ssize_t count = write(in, input.data() + sent, input.size() - sent);
            if (count <= 0) {
                input_open = count < 0 && errno == EAGAIN;
                break;
            }
            sent += static_cast<std::size_t>(count);
        }
        if (input_open && sent == input.size()) {
            close(in);
            input_open = false;
        }
        until_waiting(child);
        char buffer[65536];
        for (;;) {
            const ssize_t count = read(out, buffer, sizeof buffer);
            if (count <= 0) {
                output_open = count < 0 && errno == EAGAIN;
                break;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }
    if (input_open)
        close(in);
    return sent;
}

void set_non_blocking(int fd)
{
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// A parent that leaves the tool's standard input or output non-blocking,
// as some event loops do: the tool waits for them as for blocking ones.
// The parent and the tool take turns, each turn ending when the tool
// waits, so that the tool meets an empty input and a full output at known
// points: its first read finds no input, and its first write finds the
// output pipe filled beforehand.
TEST(ToolStreams, NonBlockingStreamsAreWaitedFor)
{
    ASSERT_NE(signal(SIGPIPE, SIG_IGN), SIG_ERR);
    std::string input;
    for (int i = 0; i < 200000; ++i)
        input += std::to_string(i % 7) + "\n";
    const qvtest::Run expected = qvtest::run_program(tool_args({"encode", "job_state"}), input);
    ASSERT_EQ(expected.status, 0);

    for (const auto &[in_non_blocking, out_non_blocking] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(in_non_blocking ? "input" : "") +
                     (out_non_blocking ? " output" : "") + " non-blocking");
        int in[2];
        int out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        // The parent's own ends never block; the tool's as the case says.
        set_non_blocking(in[1]);
        set_non_blocking(out[0]);
        set_non_blocking(out[1]);
        std::size_t filled = 0;
        for (ssize_t count = 1; count > 0;
             filled += count > 0 ? static_cast<std::size_t>(count) : 0)
            count = write(out[1], std::string(4096, '.').data(), 4096);
        if (!out_non_blocking) {
            ASSERT_EQ(fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) & ~O_NONBLOCK), 0);
        }
        if (in_non_blocking)
            set_non_blocking(in[0]);
        std::FILE *const errors = std::tmpfile();
        ASSERT_NE(errors, nullptr);

        std::vector<std::string> all = tool_args({"encode", "job_state"});
        std::vector<char *> argv = argv_of(all);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(fileno(errors), STDERR_FILENO);
            for (const int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);

        std::string received;
        const std::size_t sent = take_turns(child, in[1], out[0], input, received);
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::rewind(errors);
        std::string messages;
        for (int c = std::fgetc(errors); c != EOF; c = std::fgetc(errors))
            messages += static_cast<char>(c);
        static_cast<void>(std::fclose(errors));

        EXPECT_EQ(messages, "");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(sent, input.size());
        ASSERT_GE(received.size(), filled);
        EXPECT_EQ(received.substr(0, filled), std::string(filled, '.'));
        EXPECT_TRUE(received.substr(filled) == expected.out)
            << received.size() - filled << " bytes of " << expected.out.size();
    }
}

}  // namespace
