// SPDX-License-Identifier: MIT
// Built into a copy of the tool for the tests only: with
// QVJSON_FAIL_ALLOCATION=N in its environment, the Nth allocation fails,
// counting both those that jansson asks for and the tool's own through
// operator new.  jansson takes its allocators from json_set_alloc_funcs,
// set here before main and before any JSON value exists; operator new and
// delete are replaced here, for this program alone.  No preloading and no
// interposed malloc are needed.  At exit the tool says on standard error
// how many allocations it asked for, so that a test knows which N fail one.
// Where the sanitizer's runtime defines operator new itself
// (sanitizer_new.h), only jansson's allocations are counted and failed.
#include "sanitizer_new.h"

#include <jansson.h>

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#if !QVTEST_RUNTIME_REPLACES_NEW
#  include <new>
#endif

namespace {

bool counting = false;  // once set up, before main
long allocations = 0;
long fail_at = 0;

void *failing_malloc(std::size_t size) noexcept
{
    if (counting && ++allocations == fail_at)
        return nullptr;
    // Never NULL for a size of 0, which operator new must not return.
    return std::malloc(size == 0 ? 1 : size);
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
        counting = true;
    }
};

const Install install;

#if !QVTEST_RUNTIME_REPLACES_NEW
void *new_or_throw(std::size_t size)
{
    void *const memory = failing_malloc(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}
#endif

}  // namespace

#if !QVTEST_RUNTIME_REPLACES_NEW

// Every form that a sanitizer's runtime would otherwise supply, so that
// new and delete stay a pair.
void *operator new(std::size_t size)
{
    return new_or_throw(size);
}
void *operator new[](std::size_t size)
{
    return new_or_throw(size);
}
void *operator new(std::size_t size, const std::nothrow_t & /*unused*/) noexcept
{
    return failing_malloc(size);
}
void *operator new[](std::size_t size, const std::nothrow_t & /*unused*/) noexcept
{
    return failing_malloc(size);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t & /*unused*/) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t & /*unused*/) noexcept
{
    std::free(memory);
}
#endif
