// SPDX-License-Identifier: MIT
// Every forward converter under allocation failure: the k-th allocation of a
// call fails, for k = 1, 2, ... until the call succeeds.  A call in which an
// allocation failed must return NULL, and no call may leave memory behind.
//
// jansson's allocators are process-wide and must be set before any other
// jansson call, so this is a program of its own, single-threaded.
#include "qvjson.h"
#include "qvjson_kinds.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

long allocations = 0;  // allocations asked for in this call
long fail_at = 0;      // the one to fail, counted from 1; 0 for none
long failed = 0;       // allocations refused in this call
long live = 0;         // blocks handed out and not yet freed

void *failing_malloc(size_t size)
{
    if (++allocations == fail_at) {
        ++failed;
        return nullptr;
    }
    void *block = std::malloc(size);
    if (block != nullptr)
        ++live;
    return block;
}

void counting_free(void *block)
{
    if (block != nullptr)
        --live;
    std::free(block);
}

struct Call {
    std::string name;
    std::function<json_t *()> run;
};

std::vector<Call> calls()
{
    std::vector<Call> all;
    struct Forward {
        std::string name;
        json_t *(*forward)(int);
    };
#define QVJSON_FORWARD(stem, fallback) Forward{"json_" #stem, json_##stem},
    const Forward forwards[] = {QVJSON_KIND_LIST(QVJSON_FORWARD)
                                    Forward{"json_ec_status", json_ec_status}};
#undef QVJSON_FORWARD
    // Reserved codes, names, the last slots, and codes without a name.
    for (const auto &forward : forwards) {
        for (const int code : {-4, -2, -1, 0, 1, 30, 44, 45, INT_MIN, INT_MAX}) {
            all.push_back({forward.name + "(" + std::to_string(code) + ")",
                           [forward, code] { return forward.forward(code); }});
        }
    }
    // The timestamp writer at every kind of precision, and the shorthand.
    for (const std::size_t precision :
         {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{9}}) {
        all.push_back({"json_timeval(precision " + std::to_string(precision) + ")", [precision] {
                           const struct timeval tv = {1370088000, 250000};
                           return json_timeval(&tv, precision);
                       }});
    }
    all.push_back({"json_time_t(-1)", [] { return json_time_t(-1); }});
    return all;
}

}  // namespace

int main()
{
    json_set_alloc_funcs(failing_malloc, counting_free);

    int problems = 0;
    const auto complain = [&problems](const std::string &call, long k, const char *what) {
        static_cast<void>(
            std::fprintf(stderr, "%s with allocation %ld failing: %s\n", call.c_str(), k, what));
        ++problems;
    };

    long injected = 0;
    for (const Call &call : calls()) {
        for (long k = 1;; ++k) {
            allocations = 0;
            failed = 0;
            fail_at = k;
            json_t *result = call.run();
            fail_at = 0;
            if (failed == 0) {
                // Fewer than k allocations: the call ran untouched.
                if (result == nullptr)
                    complain(call.name, k, "NULL without a failed allocation");
                json_decref(result);
                if (live != 0)
                    complain(call.name, k, "memory left behind after json_decref");
                break;
            }
            ++injected;
            if (result != nullptr) {
                complain(call.name, k, "a value despite the failed allocation");
                json_decref(result);
            }
            if (live != 0)
                complain(call.name, k, "memory left behind");
            live = 0;
        }
    }

    std::printf("%zu calls, %ld injected failures, %d problems\n", calls().size(), injected,
                problems);
    return problems == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
