// SPDX-License-Identifier: MIT
// The converters from many threads at once: all 27 from 16 threads, each
// result compared with the one computed on a single thread beforehand, and
// the time converters from 8 threads, each with times of its own, round
// trip.  Under ThreadSanitizer this also shows that no call touches shared
// state.
#include "kind_model.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::all_kinds;
using qvtest::KindModel;
using qvtest::string_value;

constexpr int thread_count = 16;
constexpr int calls_per_thread = 50000;

// One call and a printable form of its result.
using Operation = std::function<std::string()>;

// The text of a new value, which it releases; "<null>" for NULL.
std::string text_or_null(json_t *json)
{
    const json_ptr owned(json);
    const char *text = json_string_value(owned.get());
    return text != nullptr ? text : "<null>";
}

// A time as seconds.microseconds; "<null>" for NULL.
std::string timeval_text(const struct timeval *tv)
{
    return tv == nullptr ? "<null>"
                         : std::to_string(tv->tv_sec) + "." + std::to_string(tv->tv_usec);
}

class Workload {
  public:
    Workload()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> any_int(INT_MIN, INT_MAX);
        std::uniform_int_distribution<int> small(-8, 50);
        std::uniform_int_distribution<long long> seconds(-62135596800LL, 253402300799LL);
        std::uniform_int_distribution<long> usec(-2, 1000001);
        std::uniform_int_distribution<int> precision(0, 9);

        // Values the reverse converters and the readers borrow; only read,
        // never changed, so all threads may share them.
        for (const KindModel &kind : all_kinds()) {
            for (const auto &entry : kind.names)
                values_.push_back(string_value(entry.second));
        }
        for (const char *text :
             {"UnknownValue -7", "UnknownValue 4294967297", "UnknownValue 12abc", "",
              "2013-06-01 12:00:00 UTC", "2013-06-01 12:00:00.250 UTC", "1969-12-31 23:59:59 UTC",
              "2013-6-1 12:0:0 UTC", "2013-06-01 12:00:00",
              "1970-01-01 00:00:00.0000000000000000000009 UTC", "9999-12-31 23:59:59.999999 UTC"})
            values_.push_back(string_value(text));
        values_.push_back(json_ptr(json_integer(5)));
        values_.push_back(json_ptr(json_object()));
        values_.push_back(json_ptr(json_null()));
        values_.push_back(nullptr);

        for (int i = 0; i < 3000; ++i) {
            const int code = i % 3 == 0 ? any_int(random) : small(random);
            const KindModel *kind = &all_kinds()[static_cast<std::size_t>(i) % all_kinds().size()];
            const json_t *value = values_[static_cast<std::size_t>(i) % values_.size()].get();
            const struct timeval tv = {static_cast<time_t>(seconds(random)), usec(random)};
            const auto digits = static_cast<std::size_t>(precision(random));
            switch (i % 8) {
            case 0:
            case 1:
                operations_.push_back([kind, code] { return text_or_null(kind->forward(code)); });
                break;
            case 2:
                operations_.push_back(
                    [kind, value] { return std::to_string(kind->reverse(value)); });
                break;
            case 3:
                operations_.push_back([kind, value] {
                    int parsed = 0;
                    const int status = kind->parse(value, &parsed);
                    return std::to_string(status) + " " + std::to_string(parsed);
                });
                break;
            case 4:
                operations_.push_back([code] { return text_or_null(json_ec_status(code)); });
                break;
            case 5:
                operations_.push_back(
                    [tv, digits] { return text_or_null(json_timeval(&tv, digits)); });
                break;
            case 6:
                operations_.push_back([tv] { return text_or_null(json_time_t(tv.tv_sec)); });
                break;
            default:
                operations_.push_back([value] {
                    struct timeval read = {1, 1};
                    const struct timeval *result = json_timeval_value(value, &read);
                    return timeval_text(result) + " " + timeval_text(&read) + " " +
                           std::to_string(json_time_t_value(value));
                });
                break;
            }
        }
        for (const Operation &operation : operations_)
            expected_.push_back(operation());
    }

    // Runs calls_per_thread operations in an order of the thread's own;
    // returns how many gave another result than on one thread.
    int run(int thread) const
    {
        int mismatches = 0;
        std::size_t index = static_cast<std::size_t>(thread) * 977;
        for (int call = 0; call < calls_per_thread; ++call) {
            index = (index + 2 * static_cast<std::size_t>(thread) + 1) % operations_.size();
            if (operations_[index]() != expected_[index])
                ++mismatches;
        }
        return mismatches;
    }

  private:
    std::vector<json_ptr> values_;
    std::vector<Operation> operations_;
    std::vector<std::string> expected_;
};

TEST(Threads, SixteenThreadsGetTheSingleThreadedResults)
{
    const Workload workload;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int thread = 0; thread < thread_count; ++thread) {
        threads.emplace_back(
            [&workload, &mismatches, thread] { mismatches += workload.run(thread); });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Threads, TimeConvertersRoundTripTimesOfTheirOwnInEightThreads)
{
    constexpr int time_threads = 8;
    constexpr int rounds = 2000;
    std::vector<int> mismatches(time_threads, 0);
    std::vector<std::thread> threads;
    threads.reserve(time_threads);
    for (int n = 0; n < time_threads; ++n) {
        threads.emplace_back([n, &mismatches] {
            for (int i = 0; i < rounds; ++i) {
                // Each thread its own times, years 1300 to 2600, so that
                // shared state would show.
                const time_t seconds = (n % 2 == 0 ? -1 : 1) * time_t{n * rounds + i} * 1234567;
                const struct timeval tv = {seconds, (n * rounds + i) % 1000000};
                const json_ptr json(json_timeval(&tv, 6));
                struct timeval back = {};
                if (json_timeval_value(json.get(), &back) == nullptr || back.tv_sec != tv.tv_sec ||
                    back.tv_usec != tv.tv_usec)
                    ++mismatches[static_cast<std::size_t>(n)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int n = 0; n < time_threads; ++n)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(n)], 0) << "thread " << n;
}

}  // namespace
