// SPDX-License-Identifier: MIT
// A job record built and read back from C++, with qvjson.hpp.
#include "qvjson.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

int main()
{
    const struct timeval start = {1370088000, 250000};

    // The handle owns the record and releases it with json_decref.
    const qvjson::json_ptr record(json_object());
    // release() hands each new reference over to the record.
    if (!record ||
        json_object_set_new(record.get(), "job_type", qvjson::job_type(0).release()) != 0 ||
        json_object_set_new(record.get(), "start_time", qvjson::timestamp(start, 3).release()) !=
            0) {
        std::cerr << "round_trip: out of memory\n";
        return EXIT_FAILURE;
    }

    const int type = qvjson::job_type_value(json_object_get(record.get(), "job_type"));
    // Empty where the text does not read, which -1 could not tell from the
    // time 1969-12-31 23:59:59 UTC.
    const std::optional<struct timeval> read_back =
        qvjson::timestamp_value(json_object_get(record.get(), "start_time"));

    std::cout << *qvjson::text(json_object_get(record.get(), "job_type")) << " is " << type << "; "
              << *qvjson::text(json_object_get(record.get(), "start_time")) << " is "
              << (read_back ? read_back->tv_sec : -1) << " s\n";
    return type == 0 && read_back && read_back->tv_usec == 250000 ? EXIT_SUCCESS : EXIT_FAILURE;
}
