/* SPDX-License-Identifier: MIT */
#include "outfile.h"

#include "io.h"
#include "values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qvcli {

namespace {

// The temporary file's path, for the signal handler, which may only read
// it: set before the handlers are, cleared before the file is renamed.
char pending[PATH_MAX + 1];
volatile std::sig_atomic_t pending_set = 0;

extern "C" void remove_pending(int signal_number)
{
    if (pending_set != 0)
        static_cast<void>(unlink(pending));
    static_cast<void>(std::signal(signal_number, SIG_DFL));
    static_cast<void>(std::raise(signal_number));
}

[[noreturn]] void cannot_write(const std::string &name, int error)
{
    const std::string what = "cannot write " + name;
    throw StreamError(what.c_str(), error);
}

}  // namespace

int OutputFile::open(const std::string &path)
{
    name_ = quoted(path);
    target_ = path;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd_ < 0)
                cannot_write(name_, errno);
            return fd_;
        }
        // A link to a file: the file is replaced, and the link kept.
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (real)
            target_ = real.get();
    }
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Made where the file is to be, so that nothing can fail between the
    // file and the name that removes it.
    temporary_ = directory + "." + base + ".XXXXXX";
    if (temporary_.size() > PATH_MAX) {
        temporary_.clear();
        cannot_write(name_, ENAMETOOLONG);
    }
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        cannot_write(name_, error);
    }
    // The mode a new file would have, or the one FILE has.
    const mode_t mask = umask(0);
    static_cast<void>(umask(mask));
    const mode_t mode =
        stat(target_.c_str(), &status) == 0 ? status.st_mode & 07777U : (0666U & ~mask);
    if (fchmod(fd_, mode) != 0) {
        const int error = errno;
        discard();
        cannot_write(name_, error);
    }
    std::memcpy(pending, temporary_.c_str(), temporary_.size() + 1);
    pending_set = 1;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        static_cast<void>(std::signal(signal_number, remove_pending));
    return fd_;
}

void OutputFile::commit()
{
    if (fd_ < 0)
        return;
    if (temporary_.empty()) {
        const int failed = close(fd_);
        fd_ = -1;
        if (failed != 0)
            cannot_write(name_, errno);
        return;
    }
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        const int error = errno;
        fd_ = -1;
        discard();
        cannot_write(name_, error);
    }
    fd_ = -1;
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        cannot_write(name_, error);
    }
    pending_set = 0;
    temporary_.clear();
}

void OutputFile::discard() noexcept
{
    if (fd_ >= 0) {
        static_cast<void>(close(fd_));
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        pending_set = 0;
        static_cast<void>(unlink(temporary_.c_str()));
        temporary_.clear();
    }
}

}  // namespace qvcli
