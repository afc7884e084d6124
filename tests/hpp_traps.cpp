// SPDX-License-Identifier: MIT
// The two traps that qvjson.hpp refuses to compile.  As it stands this file
// compiles, with the rest of the build: it is the control.  Built with
// QVJSON_TRAP_TEXT_OF_TEMPORARY or QVJSON_TRAP_TIMESTAMP_OF_DOUBLE it holds
// that one trap, and its test expects the build to fail on the deleted
// function.
#include "qvjson.hpp"

#include <ctime>
#include <optional>
#include <string_view>

int main()
{
    // The safe forms of the same calls.
    const qvjson::json_ptr state = qvjson::job_state(1);
    const std::optional<std::string_view> name = qvjson::text(state);
    const struct timeval start = {1370088000, 750000};
    const qvjson::json_ptr stamp = qvjson::timestamp(start);
#if defined(QVJSON_TRAP_TEXT_OF_TEMPORARY)
    // A view into a value that the end of the statement releases.
    [[maybe_unused]] const std::optional<std::string_view> dangling =
        qvjson::text(qvjson::job_state(1));
#elif defined(QVJSON_TRAP_TIMESTAMP_OF_DOUBLE)
    // The time_t overload would drop the 0.75 s.
    [[maybe_unused]] const qvjson::json_ptr cut = qvjson::timestamp(1370088000.75);
#endif
    return name == std::optional<std::string_view>("Active") && stamp ? 0 : 1;
}
