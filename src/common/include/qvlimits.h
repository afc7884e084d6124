/* SPDX-License-Identifier: MIT */
/* Two facts of the suite's JSON that the library, the tool and the Python
 * extension share, written once for C and C++.  Internal to the build, not
 * installed.
 *
 * QVJSON_UNKNOWN_PREFIX: what a code without a name is written as, this
 * text and the code in decimal as printf's %d writes it ("UnknownValue 42").
 *
 * QVJSON_REAL_EXACT_LIMIT: 2^33 s.  Below it in magnitude (the years 1697 to
 * 2242) a double is finer than a microsecond, so that a time with a fraction
 * travels as a JSON real and reads back to the microsecond; beyond it a real
 * cannot tell one microsecond from the next. */
#ifndef QVLIMITS_H
#define QVLIMITS_H

#define QVJSON_UNKNOWN_PREFIX "UnknownValue "
#define QVJSON_UNKNOWN_PREFIX_LENGTH (sizeof QVJSON_UNKNOWN_PREFIX - 1)

#define QVJSON_REAL_EXACT_LIMIT 8589934592.0 /* 2^33 */
#define QVJSON_REAL_EXACT_LIMIT_SECONDS 8589934592LL

#endif
