// SPDX-License-Identifier: MIT
// Built into a copy of the tool for the tests only: with
// QVJSON_FAIL_ALLOCATION=N in its environment, the Nth allocation that
// jansson asks for fails.  jansson takes its allocators from
// json_set_alloc_funcs, set here before main and before any JSON value
// exists; no preloading and no interposed malloc are needed.  At exit the
// tool says on standard error how many allocations it asked for, so that
// a test knows which N fail one.
#include <jansson.h>

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

long allocations = 0;
long fail_at = 0;

void *failing_malloc(std::size_t size)
{
    if (++allocations == fail_at)
        return nullptr;
    return std::malloc(size);
}

// "qvjson-faults: " and the number of allocations asked for.
void say_how_many()
{
    char text[64] = "qvjson-faults: ";
    std::size_t size = std::strlen(text);
    const std::to_chars_result end =
        std::to_chars(text + size, text + sizeof text - 1, allocations);
    size = static_cast<std::size_t>(end.ptr - text);
    text[size++] = '\n';
    const ssize_t written = write(STDERR_FILENO, text, size);
    static_cast<void>(written);
}

struct Install {
    Install() noexcept
    {
        const char *const n = std::getenv("QVJSON_FAIL_ALLOCATION");
        if (n == nullptr)
            return;
        fail_at = std::strtol(n, nullptr, 10);
        json_set_alloc_funcs(failing_malloc, std::free);
        static_cast<void>(std::atexit(say_how_many));
    }
};

const Install install;

}  // namespace
