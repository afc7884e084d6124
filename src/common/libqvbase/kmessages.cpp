// SPDX-License-Identifier: MIT
// Status-code messages of the suite.
#include "qvbase.h"

namespace {

// The code is stored beside its text only so that the build can check it against the entry's
// position; getECmsg looks up by position alone.
struct Message {
    int status;
    const char *text;
};

// Indexed by status code.
constexpr Message catalogue[] = {
    {0, "the requested operation succeeded"},
    {1, "the operation ended with some files not processed"},
    {2, "no file of the request could be processed"},
    {3, "a required argument is missing or malformed"},
    {4, "a file could not be opened for reading"},
    {5, "a file could not be opened for writing"},
    {6, "the client did not answer in time"},
    {7, "the server refused the connection"},
    {8, "the requested media could not be found"},
    {9, "no drive is free for the request"},
    {10, "the storage unit is full"},
    {11, "the job was cancelled by an operator"},
    {12, "the catalogue holds no image for the request"},
    {13, "the request was denied: permission is missing"},
};

// The codes run from 0 without gaps, so a code is its own index.
constexpr bool indexed_by_code()
{
    for (int i = 0; i < static_cast<int>(sizeof catalogue / sizeof catalogue[0]); ++i) {
        // Dropping the entry for 5 would put code 6 at index 5 and stop the build, instead of
        // shifting every later message by one.
        if (catalogue[i].status != i)
            return false;
    }
    return true;
}
static_assert(indexed_by_code());

}  // namespace

extern "C" const char *getECmsg(int status)
{
    constexpr auto count = static_cast<int>(sizeof catalogue / sizeof catalogue[0]);
    // With 14 entries, -1 and 14 both get the marker text. json_ec_status compares against that
    // exact wording to choose the unknown-value form, so the two must change together.
    if (status < 0 || status >= count)
        return "invalid error number";
    return catalogue[status].text;
}
