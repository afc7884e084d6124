// SPDX-License-Identifier: MIT
// -o FILE: the output written whole or not at all.
#pragma once

#include <string>

namespace qvcli {

// The output of a run, written into a temporary file beside FILE and
// renamed to FILE when the run ends well: a reader of FILE sees the old
// file or the whole new one, never a part.  The temporary file is removed
// when the run fails, when the object goes (std::exit included, as a
// static), and on SIGINT, SIGTERM and SIGHUP.  FILE that exists and is not
// a regular file (/dev/null, a FIFO, a terminal) is written directly, as
// no rename can replace it.  One at a time: the tool has one output.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { discard(); }

    // Makes the temporary file; its descriptor.  StreamError where it
    // cannot be made.
    int open(const std::string &path);
    // Writes it to the disk and renames it to FILE.  StreamError where it
    // cannot be; the temporary file is then removed.
    void commit();
    // Removes the temporary file, if any; nothing to FILE.
    void discard() noexcept;

    // FILE as messages name it.
    const std::string &name() const noexcept { return name_; }

  private:
    std::string name_;
    std::string target_;     // FILE, its symbolic links resolved
    std::string temporary_;  // empty where FILE is written directly
    int fd_ = -1;
};

}  // namespace qvcli
