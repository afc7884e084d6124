/* SPDX-License-Identifier: MIT */
/*
 * _qvjson - the compiled part of the Python package qvjson: the library's
 * converters for every kind of its registry, its timestamp writer and
 * reader, its status messages and its version, on Python's ints and strs.
 *
 * Built for the stable ABI (Py_LIMITED_API, set by the build), so that one
 * _qvjson.abi3.so serves every Python 3 from that version on.  The package
 * qvjson (__init__.py) puts the names, the enums and the datetime helpers
 * on top; _qvjson.pyi describes this module to type checkers.
 *
 * Every answer is the library's.  Each kind keeps what the library answers
 * for its named codes and their names, asked once when the kind is made, so
 * that the common calls need no JSON value; every other code or text is put
 * to the library as it stands, and its last answers are kept too.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "qvbase.h"
#include "qvjson.h"
#include "qvjson_kinds.h"
#include "qvlimits.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* ---- The registry ------------------------------------------------------- */

struct kind_calls {
    const char *stem;
    int fallback;
    json_t *(*encode)(int);
    int (*parse)(const json_t *, int *);
    const qvjson_name *(*names)(size_t *);
};

#define QVJSON_PY_KIND(stem, fallback)                                                             \
  {#stem, fallback, json_##stem, json_##stem##_parse, json_##stem##_names},
static const struct kind_calls kind_registry[] = {QVJSON_KIND_LIST(QVJSON_PY_KIND)};
#undef QVJSON_PY_KIND

enum { kind_count = sizeof kind_registry / sizeof kind_registry[0] };

/* The named codes whose texts a kind keeps in an array: from its lowest
 * named code, at most this many (the largest table has 45 slots). */
enum { text_slots_max = 1024 };

/* The places of a kind's memo of its other codes and texts. */
enum { memo_slots = 64 };

/* Below 2^33 s in magnitude a double is finer than a microsecond: the real
 * nearest to a time's seconds and six fraction digits reads back, to the
 * nearest microsecond, as that time (qvlimits.h). */
static const double real_exact_limit = QVJSON_REAL_EXACT_LIMIT;

/* The texts of other codes and texts that a kind's memo keeps: no longer
 * than this, in code points, so that the memo holds no large text alive
 * (the longest name, and every unknown-value form, is far shorter). */
enum { memo_text_max = 64 };

static size_t fraction_digits(long microseconds);

/* ---- Arguments ---------------------------------------------------------- */

/* An integer argument: a Python int, or an object with __index__; TypeError
 * for anything else (a float, a str).  *overflow is -1 or 1 where the
 * number lies below or above long long, and *value then 0. */
static int integer_argument(PyObject *arg, long long *value, int *overflow)
{
    PyObject *const number = PyNumber_Index(arg);
    if (number == NULL)
        return -1;
    *value = PyLong_AsLongLongAndOverflow(number, overflow);
    Py_DECREF(number);
    if (*value == -1 && PyErr_Occurred())
        return -1;
    if (*overflow != 0)
        *value = 0;
    return 0;
}

/* An integer argument as integer_argument takes it, with a TypeError that
 * says what the argument is (expected) in place of the interpreter's. */
static int named_integer(PyObject *arg, const char *expected, long long *value, int *overflow)
{
    if (integer_argument(arg, value, overflow) == 0)
        return 0;
    if (!PyErr_ExceptionMatches(PyExc_TypeError))
        return -1;
    PyErr_Clear();
    PyObject *const name = PyObject_GetAttrString((PyObject *)Py_TYPE(arg), "__name__");
    if (name != NULL) {
        PyErr_Format(PyExc_TypeError, "%s, not %S", expected, name);
        Py_DECREF(name);
    }
    return -1;
}

/* An int argument as a C int; error, the package's Error, outside int. */
static int int_argument(PyObject *error, PyObject *arg, const char *what, int *value)
{
    long long wide = 0;
    int overflow = 0;
    if (integer_argument(arg, &wide, &overflow) < 0)
        return -1;
    if (overflow != 0 || wide < INT_MIN || wide > INT_MAX) {
        PyErr_Format(error, "%s lies outside int (%d to %d)", what, INT_MIN, INT_MAX);
        return -1;
    }
    *value = (int)wide;
    return 0;
}

/* The UTF-8 of a str argument, borrowed from it: 1; 0 for a str that has
 * no UTF-8 (a lone surrogate, which no JSON text of the library can hold);
 * -1 with TypeError for anything but a str. */
static int text_argument(PyObject *arg, const char **text, Py_ssize_t *length)
{
    if (!PyUnicode_Check(arg)) {
        PyObject *const name = PyObject_GetAttrString((PyObject *)Py_TYPE(arg), "__name__");
        if (name != NULL) {
            PyErr_Format(PyExc_TypeError, "expected a str, not %S", name);
            Py_DECREF(name);
        }
        return -1;
    }
    *text = PyUnicode_AsUTF8AndSize(arg, length);
    if (*text != NULL)
        return 1;
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
        return -1;
    PyErr_Clear();
    return 0;
}

/* A new JSON string of the text, which is UTF-8 (Python made it). */
static json_t *json_of(const char *text, Py_ssize_t length)
{
    json_t *const json = json_stringn_nocheck(text, (size_t)length);
    if (json == NULL)
        PyErr_NoMemory();
    return json;
}

/* The text of a JSON string the library made, as a str; NULL after an error. */
static PyObject *str_of(json_t *json)
{
    if (json == NULL)
        return PyErr_NoMemory();
    PyObject *const text =
        PyUnicode_FromStringAndSize(json_string_value(json), (Py_ssize_t)json_string_length(json));
    json_decref(json);
    return text;
}

/* ---- Kinds -------------------------------------------------------------- */

/* Unformatted: PyObject_HEAD ends in no semicolon of its own. */
// clang-format off
typedef struct {
    PyObject_HEAD
    const struct kind_calls *calls;
    PyObject *error;    /* the package's Error, for the values it refuses */
    PyObject *stem;     /* str */
    PyObject *fallback; /* int */
    PyObject *names;    /* tuple of (code, text, reserved) in order of code */
    PyObject *codes;    /* dict: each name's text -> the code the library reads */
    int low;            /* the lowest named code */
    int slots;          /* entries of texts */
    PyObject **texts;   /* texts[code - low]: what the library writes, or NULL */
    /* The library's last answers for other codes and texts, in one of
     * memo_slots places picked by the code or the text's hash: the library
     * keeps no state, so an answer asked again would be the same.  Only
     * texts of memo_text_max code points at most are kept. */
    int memo_codes[memo_slots];
    PyObject *memo_code_texts[memo_slots]; /* NULL: nothing kept there */
    PyObject *memo_texts[memo_slots];      /* exact strs */
    PyObject *memo_text_codes[memo_slots]; /* int, or None for a text the kind does not know */
} KindObject;
// clang-format on

static const struct kind_calls *calls_named(PyObject *error, PyObject *stem)
{
    for (size_t i = 0; i < kind_count; ++i) {
        if (PyUnicode_CompareWithASCIIString(stem, kind_registry[i].stem) == 0)
            return &kind_registry[i];
    }
    PyErr_Format(error, "no kind %R: the kinds are qvjson.kinds", stem);
    return NULL;
}

/* What the library reads the text as: 1 and *code, 0 for a text it does
 * not know, -1 after an error. */
static int library_parse(const struct kind_calls *calls, const char *text, Py_ssize_t length,
                         int *code)
{
    json_t *const json = json_of(text, length);
    if (json == NULL)
        return -1;
    const int known = calls->parse(json, code) == 0;
    json_decref(json);
    return known;
}

/* One name of the library's listing into the kind: its row of the names,
 * the text the library writes for its code, and the code the library reads
 * from its text. */
static int kind_fill_name(KindObject *kind, const qvjson_name *name, Py_ssize_t at)
{
    PyObject *const row =
        Py_BuildValue("(is#O)", name->code, name->text, (Py_ssize_t)name->length,
                      (name->flags & QVJSON_NAME_RESERVED) != 0 ? Py_True : Py_False);
    if (row == NULL || PyTuple_SetItem(kind->names, at, row) < 0)
        return -1;

    const long slot = (long)name->code - kind->low;
    if (slot < kind->slots) {
        PyObject *const text = str_of(kind->calls->encode(name->code));
        if (text == NULL)
            return -1;
        kind->texts[slot] = text;
    }
    int code = 0;
    const int known = library_parse(kind->calls, name->text, (Py_ssize_t)name->length, &code);
    if (known <= 0)
        return known;
    PyObject *const value = PyLong_FromLong(code);
    const int stored =
        value != NULL ? PyDict_SetItem(kind->codes, PyTuple_GetItem(row, 1), value) : -1;
    Py_XDECREF(value);
    return stored;
}

/* Fills the names, the texts and the codes from the library's listing. */
static int kind_fill(KindObject *kind)
{
    size_t count = 0;
    const qvjson_name *const names = kind->calls->names(&count);
    kind->names = PyTuple_New((Py_ssize_t)count);
    kind->codes = PyDict_New();
    if (kind->names == NULL || kind->codes == NULL)
        return -1;
    if (count == 0)
        return 0;

    kind->low = names[0].code;
    const long span = (long)names[count - 1].code - kind->low + 1;
    kind->slots = span < text_slots_max ? (int)span : text_slots_max;
    kind->texts = PyMem_Calloc((size_t)kind->slots, sizeof(PyObject *));
    if (kind->texts == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        if (kind_fill_name(kind, &names[i], (Py_ssize_t)i) < 0)
            return -1;
    }
    return 0;
}

static void memo_clear(KindObject *kind)
{
    for (int i = 0; i < memo_slots; ++i) {
        Py_CLEAR(kind->memo_code_texts[i]);
        Py_CLEAR(kind->memo_texts[i]);
        Py_CLEAR(kind->memo_text_codes[i]);
    }
}

static void kind_clear(KindObject *kind)
{
    memo_clear(kind);
    if (kind->texts != NULL) {
        for (int i = 0; i < kind->slots; ++i)
            Py_XDECREF(kind->texts[i]);
        PyMem_Free(kind->texts);
        kind->texts = NULL;
    }
    Py_CLEAR(kind->error);
    Py_CLEAR(kind->stem);
    Py_CLEAR(kind->fallback);
    Py_CLEAR(kind->names);
    Py_CLEAR(kind->codes);
}

static PyObject *kind_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"stem", NULL};
    PyObject *stem = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U:Kind", keywords, &stem))
        return NULL;
    /* The module's Error, which it sets on the type: a subclass inherits it. */
    PyObject *const error = PyObject_GetAttrString((PyObject *)type, "_error");
    if (error == NULL)
        return NULL;
    const struct kind_calls *const calls = calls_named(error, stem);
    if (calls == NULL) {
        Py_DECREF(error);
        return NULL;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const allocfunc alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
#pragma GCC diagnostic pop
    KindObject *const kind = (KindObject *)alloc(type, 0);
    if (kind == NULL) {
        Py_DECREF(error);
        return NULL;
    }
    kind->error = error;
    kind->calls = calls;
    kind->stem = PyUnicode_FromString(calls->stem);
    kind->fallback = PyLong_FromLong(calls->fallback);
    if (kind->stem == NULL || kind->fallback == NULL || kind_fill(kind) < 0) {
        Py_DECREF(kind);
        return NULL;
    }
    return (PyObject *)kind;
}

static void kind_dealloc(PyObject *self)
{
    PyTypeObject *const type = Py_TYPE(self);
    kind_clear((KindObject *)self);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
#pragma GCC diagnostic pop
    free_object(self);
    Py_DECREF(type);
}

/* Puts value, a new reference, in *slot, and releases what was there. */
static void keep(PyObject **slot, PyObject *value)
{
    PyObject *const old = *slot;
    *slot = value;
    Py_XDECREF(old);
}

/* The text the library writes for code, a new reference. */
static PyObject *kind_text_of(KindObject *kind, int code)
{
    const long slot = (long)code - kind->low;
    if (slot >= 0 && slot < kind->slots && kind->texts[slot] != NULL)
        return Py_NewRef(kind->texts[slot]);
    const size_t place = (unsigned)code % memo_slots;
    if (kind->memo_code_texts[place] != NULL && kind->memo_codes[place] == code)
        return Py_NewRef(kind->memo_code_texts[place]);
    PyObject *const text = str_of(kind->calls->encode(code));
    if (text != NULL) {
        keep(&kind->memo_code_texts[place], Py_NewRef(text));
        kind->memo_codes[place] = code;
    }
    return text;
}

static PyObject *kind_text(PyObject *self, PyObject *arg)
{
    int code = 0;
    if (int_argument(((KindObject *)self)->error, arg, "the code", &code) < 0)
        return NULL;
    return kind_text_of((KindObject *)self, code);
}

/* The code of a text as an int, or NULL and no error for a text the kind
 * does not know; NULL with an error after one. */
static PyObject *kind_read(KindObject *kind, PyObject *arg)
{
    size_t place = memo_slots;
    if (PyUnicode_CheckExact(arg)) {
        PyObject *const code = PyDict_GetItemWithError(kind->codes, arg);
        if (code != NULL)
            return Py_NewRef(code);
        if (PyErr_Occurred())
            return NULL;
    }
    if (PyUnicode_CheckExact(arg) && PyUnicode_GetLength(arg) <= memo_text_max) {
        const Py_hash_t hash = PyObject_Hash(arg);
        if (hash == -1)
            return NULL;
        place = (size_t)hash % memo_slots;
        PyObject *const kept = kind->memo_texts[place];
        if (kept != NULL && (kept == arg || PyUnicode_Compare(kept, arg) == 0)) {
            PyObject *const known = kind->memo_text_codes[place];
            return known == Py_None ? NULL : Py_NewRef(known);
        }
    }
    const char *text = NULL;
    Py_ssize_t length = 0;
    const int has_text = text_argument(arg, &text, &length);
    if (has_text < 0)
        return NULL;
    int code = 0;
    const int known = has_text == 0 ? 0 : library_parse(kind->calls, text, length, &code);
    if (known < 0)
        return NULL;
    PyObject *const result = known > 0 ? PyLong_FromLong(code) : Py_NewRef(Py_None);
    if (result == NULL)
        return NULL;
    if (place < memo_slots) {
        keep(&kind->memo_texts[place], Py_NewRef(arg));
        keep(&kind->memo_text_codes[place], Py_NewRef(result));
    }
    if (result == Py_None) {
        Py_DECREF(result);
        return NULL;
    }
    return result;
}

static PyObject *kind_parse(PyObject *self, PyObject *arg)
{
    PyObject *const code = kind_read((KindObject *)self, arg);
    if (code != NULL || PyErr_Occurred())
        return code;
    Py_RETURN_NONE;
}

static PyObject *kind_code(PyObject *self, PyObject *arg)
{
    KindObject *const kind = (KindObject *)self;
    PyObject *const code = kind_read(kind, arg);
    if (code != NULL || PyErr_Occurred())
        return code;
    Py_INCREF(kind->fallback);
    return kind->fallback;
}

static PyObject *kind_get_stem(PyObject *self, void *closure)
{
    (void)closure;
    PyObject *const stem = ((KindObject *)self)->stem;
    Py_INCREF(stem);
    return stem;
}

static PyObject *kind_get_fallback(PyObject *self, void *closure)
{
    (void)closure;
    PyObject *const fallback = ((KindObject *)self)->fallback;
    Py_INCREF(fallback);
    return fallback;
}

static PyObject *kind_get_names(PyObject *self, void *closure)
{
    (void)closure;
    PyObject *const names = ((KindObject *)self)->names;
    Py_INCREF(names);
    return names;
}

PyDoc_STRVAR(kind_text_doc, "text($self, code, /)\n--\n\n"
                            "The text the library writes for code: its name, or its unknown-value\n"
                            "form \"UnknownValue <code>\" where the kind has none.  TypeError for\n"
                            "what is not an int, ValueError for an int outside C's int.");
PyDoc_STRVAR(kind_code_doc,
             "code($self, text, /)\n--\n\n"
             "The code the library reads from text, as json_<kind>_value reads it: a\n"
             "reserved name, a whole unknown-value form (its number as strtol reads it\n"
             "where long has 64 bits, on every machine, the low 32 bits kept), a name;\n"
             "the kind's fallback for any other text.\n"
             "The text is read up to its first NUL.  TypeError for what is not a str.");
PyDoc_STRVAR(kind_parse_doc,
             "parse($self, text, /)\n--\n\n"
             "The code of text where the library knows it, as code() reads it; None for\n"
             "any other text, where code() gives the fallback (the empty text, a text\n"
             "with a lone surrogate included).  TypeError for what is not a str.");

static PyMethodDef kind_methods[] = {
    {"text", kind_text, METH_O, kind_text_doc},
    {"code", kind_code, METH_O, kind_code_doc},
    {"parse", kind_parse, METH_O, kind_parse_doc},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef kind_getset[] = {
    {"stem", kind_get_stem, NULL, "The kind's stem, its converters' and the tool's name for it.",
     NULL},
    {"fallback", kind_get_fallback, NULL, "What code() gives for a text the kind does not know.",
     NULL},
    {"_names", kind_get_names, NULL,
     "The library's listing: (code, text, reserved) for each named code, in order of code.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* Not const: the slot takes a void *. */
static char kind_doc[] = "Kind(stem)\n--\n\n"
                         "A kind of coded value of the library's registry, by its stem.";

/* The stable ABI hands functions over as void *, which ISO C does not define
 * and POSIX does. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
static PyType_Slot kind_slots[] = {
    {Py_tp_doc, kind_doc},
    {Py_tp_new, (void *)kind_new},
    {Py_tp_dealloc, (void *)kind_dealloc},
    {Py_tp_methods, kind_methods},
    {Py_tp_getset, kind_getset},
    {0, NULL},
};

static PyType_Spec kind_type_shape = {
    "qvjson._qvjson.Kind",
    sizeof(KindObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    kind_slots,
};
#pragma GCC diagnostic pop

/* ---- Times -------------------------------------------------------------- */

/* The seconds that have a timestamp text: found once, from the writer. */
typedef struct {
    long long first;
    long long last;
} time_range;

/* The years whose texts the library's reader takes back; a text of a time
 * beyond them is written with a warning, by the package's own rules. */
enum { read_year_min = -999, read_year_max = 9999 };

static int has_text(long long seconds)
{
    /* Where time_t has 32 bits, seconds beyond it are no time_t at all. */
    if (sizeof(time_t) < sizeof(long long) && (seconds < -(1LL << (8 * sizeof(time_t) - 1)) ||
                                               seconds >= 1LL << (8 * sizeof(time_t) - 1)))
        return 0;
    const struct timeval tv = {(time_t)seconds, 0};
    json_t *const json = json_timeval(&tv, 0);
    json_decref(json);
    return json != NULL;
}

/* The writer takes a span of years, so a span of seconds, around 0: its
 * ends by bisection, each between a time that has a text and one that has
 * none (no year reaches the ends of a 64-bit time_t; a 32-bit time_t ends
 * first, in 1901 and 2038). */
static long long time_end(long long inside, long long outside)
{
    while (inside != outside + (inside < outside ? -1 : 1)) {
        const long long middle = inside / 2 + outside / 2 + (inside % 2 + outside % 2) / 2;
        if (has_text(middle)) {
            inside = middle;
        } else {
            outside = middle;
        }
    }
    return inside;
}

typedef struct {
    time_range range;
    time_range read_back; /* of the years read_year_min to read_year_max */
    PyObject *kind_type;
    PyObject *error; /* qvjson.Error */
} module_state;

static module_state *state_of(PyObject *module)
{
    return (module_state *)PyModule_GetState(module);
}

PyDoc_STRVAR(format_time_doc,
             "format_time(seconds, microseconds=0, precision=6)\n--\n\n"
             "The timestamp text of the time, seconds since 1970-01-01 00:00:00 UTC and\n"
             "microseconds after them: \"2013-06-01 12:00:00.250000 UTC\".  seconds may be a\n"
             "float, as the tool takes it: its fraction to the nearest microsecond is the\n"
             "microseconds, which are then not given; beyond 2^33 s, where a float cannot\n"
             "tell one microsecond from the next, it must be whole.  precision is the\n"
             "number of fraction digits, 0 for none, above 6 meaning 6, or None for the\n"
             "fewest that hold the microseconds (none for a whole second), as the tool\n"
             "writes by default; the fraction is cut, never rounded.  TypeError for\n"
             "arguments of another type (a bool precision among them); qvjson.Error for\n"
             "microseconds outside 0 to 999999, a negative precision, a float that is\n"
             "not finite or has a fraction beyond 2^33 s, and seconds whose year the\n"
             "writer does not take (see time_range()).");

/* Seconds given as a float, as the tool takes a real: its fraction, to the
 * nearest microsecond, into *microseconds.  *overflow is -1 or 1 for a real
 * beyond long long.  0, or -1 with error, the package's Error. */
static int real_seconds(PyObject *error, PyObject *arg, long long *seconds, long long *microseconds,
                        int *overflow)
{
    const double real = PyFloat_AsDouble(arg);
    if (real == -1.0 && PyErr_Occurred())
        return -1;
    if (!isfinite(real)) {
        PyErr_Format(error, "%R seconds have no timestamp text: a time is a finite number", arg);
        return -1;
    }
    const double whole = floor(real);
    const double fraction = real - whole;
    if (fraction != 0 && fabs(real) >= real_exact_limit) {
        PyErr_Format(error,
                     "%R seconds have a fraction, and beyond 8589934592 s (2^33) a float cannot "
                     "tell one microsecond from the next: give seconds and microseconds as ints",
                     arg);
        return -1;
    }
    /* long long's least value, -2^63, is a double exactly. */
    if (!(whole >= (double)LLONG_MIN && whole < -(double)LLONG_MIN)) {
        *overflow = whole < 0 ? -1 : 1;
        return 0;
    }
    *seconds = (long long)whole;
    *microseconds = llround(fraction * 1e6);
    if (*microseconds == 1000000) {
        ++*seconds;
        *microseconds = 0;
    }
    return 0;
}

static PyObject *format_time(PyObject *module, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"seconds", "microseconds", "precision", NULL};
    PyObject *seconds_arg = NULL;
    PyObject *microseconds_arg = NULL;
    PyObject *precision_arg = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OO:format_time", keywords, &seconds_arg,
                                     &microseconds_arg, &precision_arg))
        return NULL;
    PyObject *const error = state_of(module)->error;
    long long seconds = 0;
    long long microseconds = 0;
    long long precision = 6;
    int seconds_overflow = 0;
    int microseconds_overflow = 0;
    int precision_overflow = 0;
    const int shortest = precision_arg == Py_None;
    if (PyFloat_Check(seconds_arg) && microseconds_arg != NULL) {
        PyErr_SetString(PyExc_TypeError,
                        "seconds as a float carry their microseconds in the fraction: give "
                        "microseconds only with seconds as an int");
        return NULL;
    }
    if (precision_arg != NULL && PyBool_Check(precision_arg)) {
        PyErr_SetString(PyExc_TypeError,
                        "precision is an int, the number of fraction digits, or None for the "
                        "fewest, not bool");
        return NULL;
    }
    if ((PyFloat_Check(seconds_arg)
             ? real_seconds(error, seconds_arg, &seconds, &microseconds, &seconds_overflow)
             : named_integer(seconds_arg, "seconds are an int, or a float", &seconds,
                             &seconds_overflow)) < 0 ||
        (microseconds_arg != NULL && named_integer(microseconds_arg, "microseconds are an int",
                                                   &microseconds, &microseconds_overflow) < 0) ||
        (precision_arg != NULL && !shortest &&
         named_integer(precision_arg,
                       "precision is an int, the number of fraction digits, or None for the fewest",
                       &precision, &precision_overflow) < 0))
        return NULL;

    const time_range *const range = &state_of(module)->range;
    if (seconds_overflow != 0 || seconds < range->first || seconds > range->last) {
        PyErr_Format(error, "%S seconds have no timestamp text: the writer takes %lld to %lld",
                     seconds_arg, range->first, range->last);
        return NULL;
    }
    if (microseconds_overflow != 0 || microseconds < 0 || microseconds > 999999) {
        PyErr_Format(error, "%S microseconds lie outside 0 to 999999", microseconds_arg);
        return NULL;
    }
    if (precision_overflow < 0 || precision < 0) {
        PyErr_Format(error, "a precision of %S: fraction digits are 0 or more", precision_arg);
        return NULL;
    }
    /* Above 6 means 6, for the library as here. */
    const size_t digits = shortest ? fraction_digits((long)microseconds)
                          : precision_overflow > 0 || precision > 6 ? 6
                                                                    : (size_t)precision;
    const struct timeval tv = {(time_t)seconds, (suseconds_t)microseconds};
    return str_of(json_timeval(&tv, digits));
}

/* The time the library reads from the text into *tv: 1, or 0 for a text
 * that does not read, or -1 after an error. */
static int read_time(const char *text, Py_ssize_t length, struct timeval *tv)
{
    json_t *const json = json_of(text, length);
    if (json == NULL)
        return -1;
    const int read = json_timeval_value(json, tv) != NULL;
    json_decref(json);
    return read;
}

PyDoc_STRVAR(parse_time_doc,
             "parse_time(text, /)\n--\n\n"
             "The time of a timestamp text as (seconds, microseconds), as the library's\n"
             "reader takes it: fields of one digit, white space before each number and\n"
             "fields out of range carried over are read, a fraction of any length is cut\n"
             "to microseconds, only the years -999 to 9999 read.  None for a text that\n"
             "does not read.  TypeError for what is not a str.");

static PyObject *parse_time(PyObject *module, PyObject *arg)
{
    (void)module;
    const char *text = NULL;
    Py_ssize_t length = 0;
    const int has_utf8 = text_argument(arg, &text, &length);
    if (has_utf8 < 0)
        return NULL;
    if (has_utf8 == 0)
        Py_RETURN_NONE;
    struct timeval tv;
    const int read = read_time(text, length, &tv);
    if (read <= 0)
        return read < 0 ? NULL : Py_NewRef(Py_None);
    return Py_BuildValue("(Ll)", (long long)tv.tv_sec, (long)tv.tv_usec);
}

PyDoc_STRVAR(time_range_doc,
             "time_range()\n--\n\n"
             "(first, last): the seconds that format_time writes, as the library's\n"
             "writer takes them.");

static PyObject *time_range_of(PyObject *module, PyObject *unused)
{
    (void)unused;
    const time_range *const range = &state_of(module)->range;
    return Py_BuildValue("(LL)", range->first, range->last);
}

/* ---- Records: the members that convert without a word ------------------- */

/* The record conversion of the package (_records.py) hands each member to
 * one of these first, as member(value, argument): they convert the members
 * that convert without a finding or a warning, the most by far, and give
 * None for every other one, which the package converts or reports itself
 * in the tool's words.  Each follows the tool's rule for such a member. */

PyDoc_STRVAR(member_doc, "(value, argument, /)\n--\n\n"
                         "The member converted, or None where the package converts it itself.");

/* The time as the tool writes seconds, six fraction digits: -1.5 is
 * {-2, 500000} and "-1.500000". */
static void seconds_text(long long seconds, long microseconds, char *text, size_t size)
{
    if (seconds < 0 && microseconds != 0) {
        (void)snprintf(text, size, "-%lld.%06ld", -(seconds + 1), 1000000 - microseconds);
    } else {
        (void)snprintf(text, size, "%lld.%06ld", seconds, microseconds);
    }
}

/* The real nearest to the time, as strtod reads its seconds_text.  Below
 * 2^33 s the time in microseconds is an integer below 2^53, which a double
 * holds exactly, and one division by 10^6 rounds it correctly: the same
 * real, without the text. */
static double real_of(long long seconds, long microseconds)
{
    if (seconds > -QVJSON_REAL_EXACT_LIMIT_SECONDS && seconds < QVJSON_REAL_EXACT_LIMIT_SECONDS)
        return (double)(seconds * 1000000 + microseconds) / 1e6;
    char text[48];
    seconds_text(seconds, microseconds, text, sizeof text);
    return strtod(text, NULL);
}

static size_t fraction_digits(long microseconds)
{
    size_t digits = 6;
    if (microseconds == 0)
        return 0;
    for (; microseconds % 10 == 0; microseconds /= 10)
        --digits;
    return digits;
}

static int member_arguments(Py_ssize_t nargs)
{
    if (nargs == 2)
        return 0;
    PyErr_SetString(PyExc_TypeError, "a member and an argument expected");
    return -1;
}

/* The Kind that is a member function's argument; NULL with TypeError for
 * anything else. */
static KindObject *kind_argument(PyObject *module, PyObject *arg)
{
    if (PyObject_TypeCheck(arg, (PyTypeObject *)state_of(module)->kind_type))
        return (KindObject *)arg;
    PyErr_SetString(PyExc_TypeError, "the argument is a Kind");
    return NULL;
}

/* The code of a member that is an int within int: 1, or 0 for any other
 * member, or -1 after an error. */
static int member_code(PyObject *value, int *code)
{
    if (!PyLong_CheckExact(value))
        return 0;
    int overflow = 0;
    const long number = PyLong_AsLongAndOverflow(value, &overflow);
    if (number == -1 && PyErr_Occurred())
        return -1;
    if (overflow != 0 || number < INT_MIN || number > INT_MAX)
        return 0;
    *code = (int)number;
    return 1;
}

/* The UTF-8 of a member that is a str without a NUL: 1, or 0 for any other
 * member, or -1 after an error. */
static int member_text(PyObject *value, const char **text, Py_ssize_t *length)
{
    if (!PyUnicode_CheckExact(value))
        return 0;
    const int has_text = text_argument(value, text, length);
    if (has_text <= 0)
        return has_text;
    return memchr(*text, '\0', (size_t)*length) == NULL;
}

/* A kind's code, an int within int, to its text.  The argument: the Kind. */
static PyObject *encode_code(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    KindObject *const kind = member_arguments(nargs) == 0 ? kind_argument(module, args[1]) : NULL;
    if (kind == NULL)
        return NULL;
    int code = 0;
    const int has_code = member_code(args[0], &code);
    if (has_code <= 0)
        return has_code < 0 ? NULL : Py_NewRef(Py_None);
    return kind_text_of(kind, code);
}

/* A kind's text to its code: a name or an unknown-value form within int,
 * without a NUL.  The argument: the Kind. */
static PyObject *decode_code(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    KindObject *const kind = member_arguments(nargs) == 0 ? kind_argument(module, args[1]) : NULL;
    if (kind == NULL)
        return NULL;
    const char *text = NULL;
    Py_ssize_t length = 0;
    const int has_text = member_text(args[0], &text, &length);
    if (has_text <= 0)
        return has_text < 0 ? NULL : Py_NewRef(Py_None);
    PyObject *const code = kind_read(kind, args[0]);
    if (code == NULL)
        return PyErr_Occurred() ? NULL : Py_NewRef(Py_None);
    /* A whole unknown-value form beyond int, which the library reads as its
     * low 32 bits, is converted with a warning. */
    static const char prefix[] = QVJSON_UNKNOWN_PREFIX;
    if (strncmp(text, prefix, sizeof prefix - 1) == 0) {
        char *end = NULL;
        errno = 0;
        /* Read as strtol reads it where long has 64 bits, on every machine. */
        const long long number = strtoll(text + sizeof prefix - 1, &end, 10);
        if (*end == '\0' && (errno == ERANGE || number < INT_MIN || number > INT_MAX)) {
            Py_DECREF(code);
            Py_RETURN_NONE;
        }
    }
    return code;
}

/* The time of a member: an int, or a float that is a whole number of
 * microseconds, with a fraction only below 2^33 s in magnitude, within the
 * writer's range.  1, or 0 for any other member, or -1 after an error. */
static int member_time(PyObject *value, const time_range *range, long long *seconds,
                       long *microseconds)
{
    *microseconds = 0;
    if (PyLong_CheckExact(value)) {
        int overflow = 0;
        *seconds = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (*seconds == -1 && PyErr_Occurred())
            return -1;
        if (overflow != 0)
            return 0;
    } else if (PyFloat_CheckExact(value)) {
        const double real = PyFloat_AsDouble(value);
        const double whole = floor(real);
        const double fraction = real - whole;
        if (!(fabs(whole) < 9.2e18) || (fraction != 0 && fabs(real) >= real_exact_limit))
            return 0;
        *seconds = (long long)whole;
        *microseconds = (long)llround(fraction * 1e6);
        if (*microseconds == 1000000) {
            ++*seconds;
            *microseconds = 0;
        }
        if (real_of(*seconds, *microseconds) != real)
            return 0;
    } else {
        return 0;
    }
    return *seconds >= range->first && *seconds <= range->last;
}

/* Seconds, an int or a float that is a whole number of microseconds, to
 * the timestamp text.  The argument: the number of fraction digits, or
 * None for the fewest that hold the microseconds. */
static PyObject *encode_time(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    if (member_arguments(nargs) < 0)
        return NULL;
    long long seconds = 0;
    long microseconds = 0;
    const int has_time =
        member_time(args[0], &state_of(module)->read_back, &seconds, &microseconds);
    if (has_time <= 0)
        return has_time < 0 ? NULL : Py_NewRef(Py_None);
    size_t digits = fraction_digits(microseconds);
    if (args[1] != Py_None) {
        long long precision = 0;
        int overflow = 0;
        if (integer_argument(args[1], &precision, &overflow) < 0)
            return NULL;
        if (overflow < 0 || precision < 0) {
            PyErr_SetString(PyExc_ValueError, "fraction digits are 0 or more");
            return NULL;
        }
        digits = overflow > 0 || precision > 6 ? 6 : (size_t)precision;
    }
    const struct timeval tv = {(time_t)seconds, (suseconds_t)microseconds};
    return str_of(json_timeval(&tv, digits));
}

/* The number of the count digits at text, or -1 where they are not all
 * digits. */
static int digits_at(const char *text, int count)
{
    int number = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

/* Whether the reader carried calendar fields of the text over: the fields
 * as the reader's format takes them are not those of the time it read.
 * The writers' layout, "YYYY-MM-DD hh:mm:ss", is taken apart by hand, as
 * sscanf would take it and five times faster; any other by sscanf. */
static int carried_over(const char *text, time_t seconds)
{
    int year = digits_at(text, 4);
    int month = -1;
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
    /* Each field read only where the ones before it were, within the text. */
    const int by_hand = year >= 0 && text[4] == '-' && (month = digits_at(text + 5, 2)) >= 0 &&
                        text[7] == '-' && (day = digits_at(text + 8, 2)) >= 0 && text[10] == ' ' &&
                        (hour = digits_at(text + 11, 2)) >= 0 && text[13] == ':' &&
                        (minute = digits_at(text + 14, 2)) >= 0 && text[16] == ':' &&
                        (second = digits_at(text + 17, 2)) >= 0;
    /* NOLINTNEXTLINE(cert-err34-c): the reader's own format, whose numbers are bounded by width */
    if (!by_hand && sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour,
                           &minute, &second) != 6)
        return 0;
    /* The base library's calendar: no time zone, with leap seconds or not,
     * plays a part. */
    struct tm fields;
    if (K_gmtime(&seconds, &fields) == NULL)
        return 0;
    return fields.tm_year + 1900LL != year || fields.tm_mon + 1 != month || fields.tm_mday != day ||
           fields.tm_hour != hour || fields.tm_min != minute || fields.tm_sec != second;
}

/* A timestamp text that reads without carrying fields over, without a
 * NUL, to its seconds: an int for whole seconds, else the nearest float,
 * below 2^33 s.  The argument is None. */
static PyObject *decode_time(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    (void)module;
    if (member_arguments(nargs) < 0)
        return NULL;
    const char *text = NULL;
    Py_ssize_t length = 0;
    const int has_text = member_text(args[0], &text, &length);
    if (has_text <= 0)
        return has_text < 0 ? NULL : Py_NewRef(Py_None);
    struct timeval tv;
    const int read = read_time(text, length, &tv);
    if (read < 0)
        return NULL;
    if (read == 0 || carried_over(text, tv.tv_sec))
        Py_RETURN_NONE;
    if (tv.tv_usec == 0)
        return PyLong_FromLongLong((long long)tv.tv_sec);
    const double real = real_of((long long)tv.tv_sec, (long)tv.tv_usec);
    if (fabs(real) >= real_exact_limit)
        Py_RETURN_NONE;
    return PyFloat_FromDouble(real);
}

/* A status code, an int within int, to its message.  The argument is None. */
static PyObject *encode_status(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    (void)module;
    if (member_arguments(nargs) < 0)
        return NULL;
    int code = 0;
    const int has_code = member_code(args[0], &code);
    if (has_code <= 0)
        return has_code < 0 ? NULL : Py_NewRef(Py_None);
    json_t *const json = json_ec_status(code);
    if (json == NULL)
        Py_RETURN_NONE;
    return str_of(json);
}

/* ---- Status messages and the version ------------------------------------ */

PyDoc_STRVAR(status_message_doc,
             "status_message(code, /)\n--\n\n"
             "The message text the library gives for a status code: the suite's message,\n"
             "or the unknown-value form \"UnknownValue <code>\" of a code without one.\n"
             "None where the message is not valid UTF-8, which the library refuses.\n"
             "TypeError for what is not an int, ValueError for an int outside C's int.");

static PyObject *status_message(PyObject *module, PyObject *arg)
{
    (void)module;
    int code = 0;
    if (int_argument(state_of(module)->error, arg, "the status code", &code) < 0)
        return NULL;
    json_t *const json = json_ec_status(code);
    if (json != NULL)
        return str_of(json);
    /* No text: a message that is not UTF-8, or no memory. */
    const char *const message = getECmsg(code);
    PyObject *const decoded =
        message != NULL ? PyUnicode_DecodeUTF8(message, (Py_ssize_t)strlen(message), "strict")
                        : NULL;
    if (decoded == NULL && message != NULL && !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError))
        return NULL;
    PyErr_Clear();
    if (decoded != NULL) {
        Py_DECREF(decoded);
        return PyErr_NoMemory();
    }
    Py_RETURN_NONE;
}

PyDoc_STRVAR(library_version_doc,
             "library_version()\n--\n\n"
             "The version of the libqvjson that is loaded, \"MAJOR.MINOR.PATCH\"; it\n"
             "may be newer than the one the package was built with (__version__).");

static PyObject *library_version(PyObject *module, PyObject *unused)
{
    (void)module;
    (void)unused;
    return PyUnicode_FromString(qvjson_version_str());
}

PyDoc_STRVAR(stems_doc, "stems()\n--\n\n"
                        "The stems of the library's kinds, in the registry's order.");

static PyObject *stems(PyObject *module, PyObject *unused)
{
    (void)module;
    (void)unused;
    PyObject *const all = PyTuple_New(kind_count);
    if (all == NULL)
        return NULL;
    for (size_t i = 0; i < kind_count; ++i) {
        PyObject *const stem = PyUnicode_FromString(kind_registry[i].stem);
        if (stem == NULL || PyTuple_SetItem(all, (Py_ssize_t)i, stem) < 0) {
            Py_DECREF(all);
            return NULL;
        }
    }
    return all;
}

/* ---- The module --------------------------------------------------------- */

static PyMethodDef module_methods[] = {
    {"format_time", (PyCFunction)(void (*)(void))format_time, METH_VARARGS | METH_KEYWORDS,
     format_time_doc},
    {"parse_time", parse_time, METH_O, parse_time_doc},
    {"time_range", time_range_of, METH_NOARGS, time_range_doc},
    {"status_message", status_message, METH_O, status_message_doc},
    {"library_version", library_version, METH_NOARGS, library_version_doc},
    {"stems", stems, METH_NOARGS, stems_doc},
    {"_encode_code", (PyCFunction)(void (*)(void))encode_code, METH_FASTCALL, member_doc},
    {"_decode_code", (PyCFunction)(void (*)(void))decode_code, METH_FASTCALL, member_doc},
    {"_encode_time", (PyCFunction)(void (*)(void))encode_time, METH_FASTCALL, member_doc},
    {"_decode_time", (PyCFunction)(void (*)(void))decode_time, METH_FASTCALL, member_doc},
    {"_encode_status", (PyCFunction)(void (*)(void))encode_status, METH_FASTCALL, member_doc},
    {NULL, NULL, 0, NULL},
};

/* A bound of a C type as a constant of the module: the package's record
 * conversion holds numbers to long and time_t as the tool does, whatever
 * their width on this machine. */
static int add_bound(PyObject *module, const char *name, long long value)
{
    PyObject *const number = PyLong_FromLongLong(value);
    if (number == NULL)
        return -1;
    const int added = PyModule_AddObjectRef(module, name, number);
    Py_DECREF(number);
    return added;
}

/* The seconds of the fields, or beyond where time_t does not hold them
 * (the years -999 and 9999 where it has 32 bits). */
static long long read_back_end(struct tm *fields, long long beyond)
{
    errno = 0;
    const time_t seconds = K_timegm(fields);
    return seconds == -1 && errno == EOVERFLOW ? beyond : (long long)seconds;
}

static int module_exec(PyObject *module)
{
    module_state *const state = state_of(module);
    state->range.first = time_end(0, LLONG_MIN);
    state->range.last = time_end(0, LLONG_MAX);
    struct tm first = {.tm_year = read_year_min - 1900, .tm_mday = 1};
    struct tm last = {.tm_year = read_year_max - 1900,
                      .tm_mon = 11,
                      .tm_mday = 31,
                      .tm_hour = 23,
                      .tm_min = 59,
                      .tm_sec = 59};
    state->read_back.first = read_back_end(&first, state->range.first);
    state->read_back.last = read_back_end(&last, state->range.last);
    /* The package's one exception base, defined in Python. */
    PyObject *const errors = PyImport_ImportModule("qvjson._errors");
    if (errors == NULL)
        return -1;
    state->error = PyObject_GetAttrString(errors, "Error");
    Py_DECREF(errors);
    if (state->error == NULL)
        return -1;
    state->kind_type = PyType_FromModuleAndSpec(module, &kind_type_shape, NULL);
    if (state->kind_type == NULL ||
        PyObject_SetAttrString(state->kind_type, "_error", state->error) < 0)
        return -1;
    if (PyModule_AddObjectRef(module, "Kind", state->kind_type) < 0)
        return -1;
    /* time_t is a signed integer type of the C library. */
    const long long time_max = sizeof(time_t) >= sizeof(long long)
                                   ? LLONG_MAX
                                   : (long long)((1ULL << (8 * sizeof(time_t) - 1)) - 1);
    /* The clamping bounds of the unknown-value form's number, those of a
     * 64-bit long on every machine, as the library reads it. */
    if (add_bound(module, "_LONG_MIN", INT64_MIN) < 0 ||
        add_bound(module, "_LONG_MAX", INT64_MAX) < 0 ||
        add_bound(module, "_TIME_MIN", -time_max - 1) < 0 ||
        add_bound(module, "_TIME_MAX", time_max) < 0 ||
        add_bound(module, "_READ_YEAR_MIN", read_year_min) < 0 ||
        add_bound(module, "_READ_YEAR_MAX", read_year_max) < 0 ||
        add_bound(module, "_READ_FIRST", state->read_back.first) < 0 ||
        add_bound(module, "_READ_LAST", state->read_back.last) < 0 ||
        add_bound(module, "_REAL_EXACT_LIMIT", QVJSON_REAL_EXACT_LIMIT_SECONDS) < 0 ||
        PyModule_AddStringConstant(module, "_UNKNOWN_PREFIX", QVJSON_UNKNOWN_PREFIX) < 0)
        return -1;
    return PyModule_AddStringConstant(module, "__version__", QVJSON_VERSION_STRING);
}

static int module_traverse(PyObject *module, visitproc visit, void *arg)
{
    Py_VISIT(state_of(module)->kind_type);
    Py_VISIT(state_of(module)->error);
    return 0;
}

static int module_clear(PyObject *module)
{
    Py_CLEAR(state_of(module)->kind_type);
    Py_CLEAR(state_of(module)->error);
    return 0;
}

static void module_free(void *module)
{
    module_clear((PyObject *)module);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
static PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, (void *)module_exec},
    {0, NULL},
};
#pragma GCC diagnostic pop

PyDoc_STRVAR(module_doc, "The compiled part of qvjson: the library's converters on ints and strs.");

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "qvjson._qvjson", module_doc,   sizeof(module_state), module_methods,
    module_slots,          module_traverse,  module_clear, module_free,
};

PyMODINIT_FUNC PyInit__qvjson(void);

PyMODINIT_FUNC PyInit__qvjson(void)
{
    return PyModuleDef_Init(&module_def);
}
