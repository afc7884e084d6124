// SPDX-License-Identifier: MIT
// Runs a program as a child process and collects what it prints.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest {

struct Run {
    std::string out;
    std::string err;
    int status;                 // the exit status, or 128 + the signal that ended it
    long max_resident_kib = 0;  // the most memory the child held, in KiB
};

struct Where {
    bool merge_err = false;          // standard error into standard output
    const char *out_path = nullptr;  // standard output into this file instead
    const char *in_path = nullptr;   // standard input from this file instead
    std::size_t address_space = 0;   // a limit on it, in bytes; 0 for none
};

namespace detail {

struct FileCloser {
    void operator()(std::FILE *file) const { static_cast<void>(std::fclose(file)); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File scratch_file()
{
    File file(std::tmpfile());
    if (!file)
        throw std::runtime_error("tmpfile failed");
    return file;
}

inline std::string contents(std::FILE *file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

}  // namespace detail

// Runs argv[0] (a path) with argv, input on its standard input.
inline Run run_program(const std::vector<std::string> &argv, const std::string &input,
                       const Where &where = {})
{
    detail::File in = detail::scratch_file();
    detail::File out = detail::scratch_file();
    detail::File err = detail::scratch_file();
    if (std::fwrite(input.data(), 1, input.size(), in.get()) != input.size() ||
        std::fflush(in.get()) != 0)
        throw std::runtime_error("cannot write the input");
    std::rewind(in.get());

    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    static_cast<void>(std::fflush(nullptr));
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int out_fd = fileno(out.get());
        if (where.out_path != nullptr)
            out_fd = open(where.out_path, O_WRONLY);
        int in_fd = fileno(in.get());
        if (where.in_path != nullptr)
            in_fd = open(where.in_path, O_RDONLY);
        if (where.address_space != 0) {
            const struct rlimit limit = {where.address_space, where.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(where.merge_err ? out_fd : fileno(err.get()), STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("wait4 failed");
    return {detail::contents(out.get()), detail::contents(err.get()),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

}  // namespace qvtest
