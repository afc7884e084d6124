// SPDX-License-Identifier: MIT
// Bounded string routines: every write stays within the size it is given.
#include "qvbase.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

QVBASE_PRINTF(3, 0) int vformat(char *buffer, size_t size, const char *format, va_list args)
{
    const int length = std::vsnprintf(buffer, size, format, args);
    if (length < 0 && size > 0)
        buffer[0] = '\0';  // an encoding error leaves no partial text
    return length;
}

}  // namespace

extern "C" int K_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = vformat(buffer, size, format, args);
    va_end(args);
    return length;
}

extern "C" int K_cat_snprintf(char *buffer, size_t size, const char *format, ...)
{
    const size_t used = strnlen(buffer, size);
    va_list args;
    va_start(args, format);
    // No NUL within size leaves a size of 0: nothing is written, the length
    // is counted.
    const int length = vformat(buffer + used, size - used, format, args);
    va_end(args);
    if (length < 0)
        return length;
    if (used > static_cast<size_t>(INT_MAX - length)) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<int>(used) + length;
}

extern "C" size_t K_strlcpy(char *destination, const char *source, size_t size)
{
    const size_t length = std::strlen(source);
    if (size > 0) {
        const size_t copied = length < size ? length : size - 1;
        std::memcpy(destination, source, copied);
        destination[copied] = '\0';
    }
    return length;
}

extern "C" size_t K_strlcat(char *destination, const char *source, size_t size)
{
    const size_t used = strnlen(destination, size);
    if (used == size)
        return size + std::strlen(source);
    return used + K_strlcpy(destination + used, source, size - used);
}
