/* SPDX-License-Identifier: MIT */
/* A C99 program of the base library alone, built with what qvbase.pc says:
 * a message, a bounded copy and a round of the calendar. */
#include "qvbase.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

int main(void)
{
    char text[8];
    const time_t clock = 1370088000;
    struct tm fields;
    const char *message = getECmsg(0);
    /* The copy is cut to the buffer and says how long the whole was. */
    const size_t length = K_strlcpy(text, "2013-06-01", sizeof text);
    int ok = strcmp(message, "invalid error number") != 0 && length == 10 &&
             strcmp(text, "2013-06") == 0;

    ok = ok && K_gmtime(&clock, &fields) != NULL && fields.tm_year == 113 && fields.tm_mon == 5 &&
         fields.tm_mday == 1 && K_timegm(&fields) == clock;
    if (!ok) {
        return fputs("qvbase: a result is not as expected\n", stderr) < 0 ? 2 : 1;
    }
    return printf("status 0: %s; %s; %lld\n", message, text, (long long)clock) < 0;
}
