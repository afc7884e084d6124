// SPDX-License-Identifier: MIT
// A directory of scratch files for one test, removed with everything in
// it; and a text compressed as gzip writes it, by zlib.
#pragma once

#include "widths.h"

#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace qvtest {

class ScratchDir {
  public:
    ScratchDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "qvjson-test-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // The file name in the directory, holding bytes.
    std::string file(const std::string &name, const std::string &bytes) const
    {
        const std::filesystem::path path = path_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string path(const std::string &name = "") const
    {
        return name.empty() ? path_.string() : (path_ / name).string();
    }

    // The names of the directory's entries.
    std::set<std::string> names() const
    {
        std::set<std::string> all;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            all.insert(entry.path().filename().string());
        return all;
    }

  private:
    std::filesystem::path path_;
};

// text as one gzip member.
inline std::string gzipped(const std::string &text)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = qvtest::narrow<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = qvtest::narrow<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace qvtest
