/* SPDX-License-Identifier: MIT */
#include "statuses.h"

#include "values.h"

#include "qvbase.h"
#include "qvjson.hpp"

#include <cstring>
#include <new>

namespace qvcli {

const std::vector<StatusText> &status_texts()
{
    static const std::vector<StatusText> texts = [] {
        std::vector<StatusText> found;
        for (int code = status_code_min; code <= status_code_max; ++code) {
            const char *const message = getECmsg(code);
            if (std::strcmp(message, "invalid error number") == 0)
                continue;
            const qvjson::json_ptr text = qvjson::ec_status(code);
            // The converter fails on a message that is not UTF-8, and where
            // memory is exhausted.
            if (!text && utf8_valid(message))
                throw std::bad_alloc();
            if (!text)
                continue;
            found.push_back({code, std::string(*qvjson::text(text))});
        }
        return found;
    }();
    return texts;
}

}  // namespace qvcli
