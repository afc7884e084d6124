/* SPDX-License-Identifier: MIT */
/*
 * A catalogue of status messages of the tests' own, preloaded into the
 * interpreter so that the library's calls of getECmsg, and the package's,
 * reach it: status 1 has the message that qvtest_set_message gave, every
 * other code none.
 */
#include "qvbase.h"

#include <stddef.h>

void qvtest_set_message(const char *message);

static const char *message_under_test = "a message";

void qvtest_set_message(const char *message)
{
    message_under_test = message;
}

const char *getECmsg(int status)
{
    return status == 1 ? message_under_test : "invalid error number";
}
