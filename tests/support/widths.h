// SPDX-License-Identifier: MIT
// The widths that differ between machines (long, size_t, time_t) as the
// tests meet them: a cast that is needed on one machine and useless on
// another, and whether a time fits in this build's time_t.  Nothing here
// depends on the libraries.
#pragma once

#include <time.h>

#include <cstdint>
#include <limits>

namespace qvtest {

// value as a To, where the two may be one type on one machine and not on
// another (size_t and std::uint32_t on a 32-bit one): a cast there, which
// -Wuseless-cast does not flag in a template.
template <typename To, typename From> constexpr To narrow(From value)
{
    return static_cast<To>(value);
}

// Whether seconds fit in this build's time_t.  Where it has 32 bits (i386,
// and armhf unless built for 64), a time past 2038-01-19 03:14:07 UTC or
// before 1901-12-13 20:45:52 UTC does not: the readers refuse its text and
// the writers cannot be given it.  The tables hold such times as they are,
// the same on every machine, and the tests ask this where it decides.
constexpr bool time_t_holds(std::int64_t seconds)
{
    if constexpr (sizeof(time_t) >= sizeof(std::int64_t)) {
        return true;
    } else {
        return seconds >= std::numeric_limits<time_t>::min() &&
               seconds <= std::numeric_limits<time_t>::max();
    }
}

// seconds where this build's time_t holds them, else the end of its range
// on their side: the bounds of random times, the same on every machine as
// far as time_t reaches.
constexpr time_t clip_to_time_t(std::int64_t seconds)
{
    if (time_t_holds(seconds))
        return narrow<time_t>(seconds);
    return seconds < 0 ? std::numeric_limits<time_t>::min() : std::numeric_limits<time_t>::max();
}

}  // namespace qvtest
