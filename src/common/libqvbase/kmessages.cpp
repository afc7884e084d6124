// Status-code messages of the suite.
#include "qvbase.h"

namespace {

struct Message {
    int status;
    const char *text;
};

// Sorted by status code.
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

}  // namespace

extern "C" const char *getECmsg(int status)
{
    for (const Message &message : catalogue) {
        if (message.status == status)
            return message.text;
        if (message.status > status)
            break;
    }
    return "invalid error number";
}
