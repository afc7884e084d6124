/* SPDX-License-Identifier: MIT */
#include "statuses.h"

#include "values.h"

#include "qvbase.h"
#include "qvjson.hpp"

#include <cstring>
#include <new>

namespace qvcli {

std::string no_status_text(int code)
{
    if (utf8_valid(getECmsg(code)))
        throw std::bad_alloc();
    return "the message of status " + std::to_string(code) + " is not valid UTF-8";
}

const std::vector<StatusText> &status_texts()
{
    static const std::vector<StatusText> texts = [] {
        std::vector<StatusText> found;
        // Ascending order decides which code the schema's coded_definition keeps for a message
        // that two codes share: the lowest.
        for (int code = status_code_min; code <= status_code_max; ++code) {
            const char *const message = getECmsg(code);
            if (std::strcmp(message, "invalid error number") == 0)
                continue;
            const qvjson::json_ptr text = qvjson::ec_status(code);
            if (!text) {
                // Called only for its throw: a valid message means memory ran out, and the
                // exception leaves texts unset, so the next call builds the list afresh. Otherwise
                // the returned reason is dropped and the code skipped.
                static_cast<void>(no_status_text(code));
                continue;
            }
            found.push_back({code, std::string(*qvjson::text(text))});
        }
        return found;
    }();
    return texts;
}

}  // namespace qvcli
