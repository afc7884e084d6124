/* SPDX-License-Identifier: MIT */
/*
 * qvbase.h - the suite's base library: bounded string routines, the UTC
 * calendar and the status-code messages.
 *
 * Every routine is re-entrant: none keeps state between calls, writes global
 * memory or takes a lock, so all may be called from any thread at once.
 */
#ifndef QVBASE_H
#define QVBASE_H

#include <stddef.h>
#include <time.h>

#if defined(_WIN32)
#  if defined(QVBASE_BUILD_DLL)
#    define QVBASE_API __declspec(dllexport)
#  else
#    define QVBASE_API __declspec(dllimport)
#  endif
#elif defined(QVBASE_BUILD_DLL) && defined(__GNUC__)
#  define QVBASE_API __attribute__((visibility("default")))
#else
#  define QVBASE_API
#endif

#if defined(__GNUC__)
#  define QVBASE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#  define QVBASE_PRINTF(fmt, args)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Bounded strings ----------------------------------------------------
 * Each writes at most `size` bytes into `buffer` and, when size > 0, always
 * leaves it NUL-terminated; a text that does not fit is cut.  The results
 * follow snprintf, strlcpy and strlcat: the length the whole text would have
 * had, so that a result >= size tells of a cut. */

/* snprintf into buffer.  An encoding error leaves buffer empty (when size
 * > 0) and returns -1. */
QVBASE_API int K_snprintf(char *buffer, size_t size, const char *format, ...) QVBASE_PRINTF(3, 4);

/* snprintf appended to the text already in buffer; the whole stays within
 * size bytes.  Where buffer holds no NUL within size, nothing is written
 * and the result is size + the length of the formatted text, as strlcat
 * counts it.  -1 where the text cannot be formatted (an encoding error) or
 * the length would exceed INT_MAX (errno EOVERFLOW). */
QVBASE_API int K_cat_snprintf(char *buffer, size_t size, const char *format, ...)
    QVBASE_PRINTF(3, 4);

/* Copies source into destination. Returns strlen(source). */
QVBASE_API size_t K_strlcpy(char *destination, const char *source, size_t size);

/* Appends source to the text in destination. Returns the length of the text
 * it tried to make: strlen of both, or size + strlen(source) where
 * destination holds no NUL within size. */
QVBASE_API size_t K_strlcat(char *destination, const char *source, size_t size);

/* ---- UTC calendar -------------------------------------------------------
 * Proleptic Gregorian calendar, no leap seconds, over the whole range of
 * time_t that the record's int year can hold. */

/* Breaks *clock down into UTC fields in *result, as gmtime_r: every field,
 * day of week and of year included; tm_isdst 0; and where struct tm has
 * them, as glibc's gmtime_r sets them, tm_gmtoff 0 and tm_zone "GMT", a
 * static text.  TZ plays no part: no time zone, leap seconds or not, is
 * read.  Returns result, or NULL (errno EOVERFLOW, *result unchanged) when
 * the year does not fit in an int. */
QVBASE_API struct tm *K_gmtime(const time_t *clock, struct tm *result);

/* Seconds since the epoch of the UTC fields in *fields, as timegm.  Fields
 * outside their ranges carry over into the next larger one (second 60 is the
 * next minute, second -1 the last second of the previous minute, month 12
 * January of the next year, day 0 the last day of the previous month); on
 * success *fields is rewritten with the normalised fields, as K_gmtime
 * writes them.  Returns -1
 * (errno EOVERFLOW, *fields unchanged) when the normalised year does not fit
 * in an int; -1 is also the valid result for 1969-12-31 23:59:59. */
QVBASE_API time_t K_timegm(struct tm *fields);

/* ---- Status messages ----------------------------------------------------- */

/* The message text of a status code: never NULL, static and read-only;
 * exactly "invalid error number" for a code without a message. */
QVBASE_API const char *getECmsg(int status);

#ifdef __cplusplus
}
#endif

#endif /* QVBASE_H */
