/* SPDX-License-Identifier: MIT */
/* A caller of the timestamp converters, built for a width of time_t: it
 * reads "2100-01-01 00:00:00 UTC" and writes it back.  Prints the seconds
 * and exits 0 where its time_t holds them; where it has 32 bits, it checks
 * that the reader refused the text, without wrapping, and exits 3. */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    json_t *const text = json_string("2100-01-01 00:00:00 UTC");
    struct timeval tv = {12345, 678};
    const struct timeval *const read = json_timeval_value(text, &tv);
    const time_t seconds = json_time_t_value(text);
    json_decref(text);
    if (read == NULL) {
        const int clean = sizeof(time_t) < 8 && tv.tv_sec == 0 && tv.tv_usec == 0 && seconds == -1;
        printf("refused, time_t of %u bits\n", (unsigned)(sizeof(time_t) * 8));
        return clean ? 3 : 1;
    }
    json_t *const back = json_time_t(tv.tv_sec);
    const char *const written = json_string_value(back);
    const int same =
        written != NULL && strcmp(written, "2100-01-01 00:00:00 UTC") == 0 && seconds == tv.tv_sec;
    printf("%lld %s\n", (long long)tv.tv_sec, written != NULL ? written : "(none)");
    json_decref(back);
    return same ? 0 : 1;
}
