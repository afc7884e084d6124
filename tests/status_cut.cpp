// SPDX-License-Identifier: MIT
// json_ec_status on messages read from standard input, for
// status_cut_test.py, which judges the results by Python's UTF-8 decoder.
// Each line is a message: "<n> <hex>" is n bytes of "x", then the bytes of
// hex.  Each answer is a line: "null", or the result's length, whether its
// first n bytes (or all, where shorter) are the "x"s, and the hex of the
// rest.  This program defines getECmsg itself and exports it, so that the
// library's call reaches the message under test.
#include "qvbase.h"
#include "qvjson.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string message_under_test;

}  // namespace

extern "C" const char *getECmsg(int status)
{
    return status == 1 ? message_under_test.c_str() : "invalid error number";
}

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::size_t prefix = 0;
        std::string hex;
        if (!(fields >> prefix >> hex) || hex.size() % 2 != 0) {
            std::cerr << "status_cut: a line of another form: " << line << "\n";
            return 2;
        }
        message_under_test.assign(prefix, 'x');
        for (std::size_t i = 0; i < hex.size(); i += 2)
            message_under_test += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));

        json_t *const json = json_ec_status(1);
        if (json == nullptr) {
            std::cout << "null\n";
            continue;
        }
        const std::string text(json_string_value(json), json_string_length(json));
        json_decref(json);
        const std::size_t kept = prefix < text.size() ? prefix : text.size();
        std::cout << text.size() << " " << (text.compare(0, kept, std::string(kept, 'x')) == 0)
                  << " ";
        static constexpr char hex_digits[] = "0123456789abcdef";
        for (std::size_t i = kept; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            std::cout << hex_digits[byte >> 4U] << hex_digits[byte & 0x0FU];
        }
        std::cout << "\n";
    }
    return std::cout.good() ? 0 : 1;
}
