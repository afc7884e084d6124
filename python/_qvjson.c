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

/* The fewest fraction digits that hold the microseconds, as the tool
 * writes a time by default. */
static size_t fraction_digits(long microseconds)
{
    size_t digits = 6;
    if (microseconds == 0)
        return 0;
    for (; microseconds % 10 == 0; microseconds /= 10)
        --digits;
    return digits;
}

/* A new instance of type, by its own tp_alloc as the limited API gives it
 * (a slot is a void pointer there, cast to its function type); NULL with
 * an exception where it cannot. */
static PyObject *new_instance(PyTypeObject *type)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const allocfunc alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
#pragma GCC diagnostic pop
    return alloc(type, 0);
}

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
    KindObject *const kind = (KindObject *)new_instance(type);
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
    PyObject *kind_type;
    PyObject *error; /* qvjson.Error */
    PyObject *record_map_type;
    PyObject *lines_type;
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

/* ---- Records: the library's record engine ------------------------------ */

/* A compiled field map of the library, which owns it. */
// clang-format off
typedef struct {
    PyObject_HEAD
    qvjson_record_map *map;
} RecordMapObject;
// clang-format on

/* The output of one call: a block on the stack first, then the heap. */
enum { output_stack_size = 4096 };

typedef struct {
    qvjson_buffer buffer;
    char stack[output_stack_size];
} output_buffer;

static int output_grow(qvjson_buffer *buffer, size_t needed)
{
    output_buffer *const output = buffer->context;
    size_t capacity = buffer->capacity;
    while (capacity - buffer->size < needed) {
        if (capacity > (size_t)PY_SSIZE_T_MAX / 2)
            return -1;
        capacity *= 2;
    }
    char *data = NULL;
    if (buffer->data == output->stack) {
        data = PyMem_Malloc(capacity);
        if (data != NULL)
            memcpy(data, output->stack, buffer->size);
    } else {
        data = PyMem_Realloc(buffer->data, capacity);
    }
    if (data == NULL)
        return -1;
    buffer->data = data;
    buffer->capacity = capacity;
    return 0;
}

static void output_start(output_buffer *output)
{
    output->buffer.data = output->stack;
    output->buffer.size = 0;
    output->buffer.capacity = output_stack_size;
    output->buffer.grow = output_grow;
    output->buffer.context = output;
}

static void output_end(output_buffer *output)
{
    if (output->buffer.data != output->stack)
        PyMem_Free(output->buffer.data);
}

/* The findings of one call, as tuples (category, warning, pointer, value,
 * written, message), the texts str or None; failed after an error. */
typedef struct {
    PyObject *list; /* made at the first finding */
    int failed;
} finding_sink;

/* A text of the engine's, UTF-8 of a line that may not be: decoded with
 * surrogateescape, so that no finding is lost for a byte. */
static PyObject *text_or_none(const char *text, size_t length)
{
    if (text == NULL)
        Py_RETURN_NONE;
    return PyUnicode_DecodeUTF8(text, (Py_ssize_t)length, "surrogateescape");
}

static void collect_finding(void *context, const qvjson_finding *finding)
{
    finding_sink *const sink = context;
    if (sink->failed)
        return;
    if (sink->list == NULL && (sink->list = PyList_New(0)) == NULL) {
        sink->failed = 1;
        return;
    }
    const char *const name = qvjson_category_name(finding->category);
    PyObject *const row = Py_BuildValue("(sONNNN)", name != NULL ? name : "unknown",
                                        finding->warning ? Py_True : Py_False,
                                        text_or_none(finding->pointer, finding->pointer_length),
                                        text_or_none(finding->value, finding->value_length),
                                        text_or_none(finding->written, finding->written_length),
                                        text_or_none(finding->message, finding->message_length));
    if (row == NULL || PyList_Append(sink->list, row) < 0)
        sink->failed = 1;
    Py_XDECREF(row);
}

/* The findings collected, a new reference: an empty tuple where none. */
static PyObject *findings_of(finding_sink *sink)
{
    if (sink->list != NULL)
        return sink->list;
    return PyTuple_New(0);
}

/* The bytes of a str or bytes argument; a str as UTF-8, a lone surrogate
 * passed as the bytes surrogateescape made of it.  *owned holds what must
 * be released. */
static int line_argument(PyObject *arg, const char **text, Py_ssize_t *length, PyObject **owned)
{
    *owned = NULL;
    if (PyBytes_Check(arg)) {
        char *data = NULL;
        if (PyBytes_AsStringAndSize(arg, &data, length) < 0)
            return -1;
        *text = data;
        return 0;
    }
    if (PyUnicode_Check(arg)) {
        *text = PyUnicode_AsUTF8AndSize(arg, length);
        if (*text != NULL)
            return 0;
        if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
            return -1;
        PyErr_Clear();
        /* The bytes a surrogateescape decoding made it from, else its
         * surrogates as themselves (never UTF-8: a bad line). */
        *owned = PyUnicode_AsEncodedString(arg, "utf-8", "surrogateescape");
        if (*owned == NULL && PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
            PyErr_Clear();
            *owned = PyUnicode_AsEncodedString(arg, "utf-8", "surrogatepass");
        }
        if (*owned == NULL)
            return -1;
        char *data = NULL;
        if (PyBytes_AsStringAndSize(*owned, &data, length) < 0)
            return -1;
        *text = data;
        return 0;
    }
    PyObject *const name = PyObject_GetAttrString((PyObject *)Py_TYPE(arg), "__name__");
    if (name != NULL) {
        PyErr_Format(PyExc_TypeError, "a line is a str or bytes, not %S", name);
        Py_DECREF(name);
    }
    return -1;
}

/* The options of a call from (mode, flags, precision). */
static int record_options(PyObject *mode, PyObject *flags, PyObject *precision,
                          qvjson_record_options *options)
{
    memset(options, 0, sizeof *options);
    const long mode_value = PyLong_AsLong(mode);
    const long flags_value = PyLong_AsLong(flags);
    const Py_ssize_t digits = PyLong_AsSsize_t(precision);
    if (PyErr_Occurred())
        return -1;
    if (flags_value < 0 || digits < 0) {
        PyErr_SetString(PyExc_ValueError, "flags and precision are 0 or more");
        return -1;
    }
    options->mode = (int)mode_value;
    options->flags = (unsigned)flags_value;
    options->precision = (size_t)digits;
    return 0;
}

/* What a call's verdict says where it is an error; 0 where it is none. */
static int record_failed(int verdict)
{
    if (verdict == QVJSON_RECORD_ENOMEM) {
        PyErr_NoMemory();
        return -1;
    }
    if (verdict < 0) {
        PyErr_SetString(PyExc_ValueError, "the record engine refused its arguments");
        return -1;
    }
    return 0;
}

/* The source of a map: (type, text, kind, flags), the texts str or bytes. */
static int map_source(PyObject *row, qvjson_map_source *source, PyObject **keep)
{
    PyObject *type = NULL;
    PyObject *text = NULL;
    PyObject *kind = NULL;
    PyObject *flags = NULL;
    if (!PyTuple_Check(row) || !PyArg_ParseTuple(row, "OOOO:source", &type, &text, &kind, &flags)) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "a source is (type, text, kind, flags)");
        return -1;
    }
    const char *data = NULL;
    Py_ssize_t length = 0;
    PyObject *owned = NULL;
    memset(source, 0, sizeof *source);
    source->type = (int)PyLong_AsLong(type);
    source->flags = (unsigned)PyLong_AsUnsignedLongMask(flags);
    if (PyErr_Occurred() || line_argument(text, &data, &length, &owned) < 0)
        return -1;
    if (owned != NULL && PyList_Append(*keep, owned) < 0) {
        Py_DECREF(owned);
        return -1;
    }
    Py_XDECREF(owned);
    source->text = data;
    source->length = (size_t)length;
    if (kind != Py_None) {
        if (line_argument(kind, &data, &length, &owned) < 0)
            return -1;
        if (owned != NULL && PyList_Append(*keep, owned) < 0) {
            Py_DECREF(owned);
            return -1;
        }
        Py_XDECREF(owned);
        source->kind = data;
        source->kind_length = (size_t)length;
    }
    return 0;
}

static PyObject *record_map_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"sources", NULL};
    PyObject *sources_arg = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:_RecordMap", keywords, &sources_arg))
        return NULL;
    PyObject *const rows = PySequence_Tuple(sources_arg);
    if (rows == NULL)
        return NULL;
    PyObject *keep = PyList_New(0);
    const Py_ssize_t count = PyTuple_Size(rows);
    qvjson_map_source *const sources =
        PyMem_Calloc(count > 0 ? (size_t)count : 1, sizeof(qvjson_map_source));
    PyObject *result = NULL;
    if (keep == NULL || sources == NULL) {
        PyErr_NoMemory();
        goto done;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (map_source(PyTuple_GetItem(rows, i), &sources[i], &keep) < 0)
            goto done;
    }
    qvjson_map_error error;
    memset(&error, 0, sizeof error);
    qvjson_record_map *const map = qvjson_map_compile(sources, (size_t)count, &error);
    if (map == NULL) {
        if (error.code == QVJSON_MAP_ENOMEM) {
            PyErr_NoMemory();
            goto done;
        }
        /* ValueError(message, code, source, other): the package words it. */
        PyObject *const reason = Py_BuildValue(
            "(NinN)",
            PyUnicode_DecodeUTF8(error.message, (Py_ssize_t)strlen(error.message), "replace"),
            error.code, (Py_ssize_t)error.source,
            error.code == QVJSON_MAP_TWICE || error.code == QVJSON_MAP_MAY_MEET
                ? PyLong_FromSsize_t((Py_ssize_t)error.other)
                : Py_NewRef(Py_None));
        if (reason != NULL) {
            PyErr_SetObject(PyExc_ValueError, reason);
            Py_DECREF(reason);
        }
        goto done;
    }
    RecordMapObject *const self = (RecordMapObject *)new_instance(type);
    if (self == NULL) {
        qvjson_map_free(map);
        goto done;
    }
    self->map = map;
    result = (PyObject *)self;
done:
    PyMem_Free(sources);
    Py_XDECREF(keep);
    Py_DECREF(rows);
    return result;
}

static void record_map_dealloc(PyObject *self)
{
    PyTypeObject *const type = Py_TYPE(self);
    qvjson_map_free(((RecordMapObject *)self)->map);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
#pragma GCC diagnostic pop
    free_object(self);
    Py_DECREF(type);
}

PyDoc_STRVAR(record_map_entries_doc,
             "entries($self, /)\n--\n\n"
             "The map's entries, in order: (path, kind, flags, source, warning, tokens),\n"
             "kind without its marks, warning None or about the path, tokens the PATH's\n"
             "reference tokens, unescaped.");

/* The reference tokens of entry i, a tuple of strs; NULL after an error. */
static PyObject *entry_tokens(const qvjson_record_map *map, size_t i, size_t count)
{
    PyObject *const tokens = PyTuple_New((Py_ssize_t)count);
    for (size_t t = 0; tokens != NULL && t < count; ++t) {
        const char *token = NULL;
        size_t length = 0;
        PyObject *const text =
            qvjson_map_token(map, i, t, &token, &length) == 0 ? text_or_none(token, length) : NULL;
        if (text == NULL || PyTuple_SetItem(tokens, (Py_ssize_t)t, text) < 0) {
            Py_DECREF(tokens);
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_ValueError, "the map has no such token");
            return NULL;
        }
    }
    return tokens;
}

/* Entry i as entries() gives it; NULL after an error. */
static PyObject *entry_row(const qvjson_record_map *map, size_t i)
{
    qvjson_map_entry_info info;
    memset(&info, 0, sizeof info);
    if (qvjson_map_entry(map, i, &info) != 0) {
        PyErr_SetString(PyExc_ValueError, "the map has no such entry");
        return NULL;
    }
    PyObject *const tokens = entry_tokens(map, i, info.token_count);
    if (tokens == NULL)
        return NULL;
    return Py_BuildValue(
        "(NsInNN)", text_or_none(info.path, info.path_length), info.kind, info.flags,
        (Py_ssize_t)info.source,
        info.warning != NULL ? PyUnicode_FromString(info.warning) : Py_NewRef(Py_None), tokens);
}

static PyObject *record_map_entries(PyObject *self, PyObject *unused)
{
    (void)unused;
    const qvjson_record_map *const map = ((RecordMapObject *)self)->map;
    const size_t size = qvjson_map_size(map);
    PyObject *const entries = PyTuple_New((Py_ssize_t)size);
    if (entries == NULL)
        return NULL;
    for (size_t i = 0; i < size; ++i) {
        PyObject *const row = entry_row(map, i);
        if (row == NULL || PyTuple_SetItem(entries, (Py_ssize_t)i, row) < 0) {
            Py_DECREF(entries);
            return NULL;
        }
    }
    return entries;
}

PyDoc_STRVAR(record_map_record_doc,
             "record($self, line, mode, flags, precision, /)\n--\n\n"
             "One line (str or bytes; a line feed at its end, and a carriage return before\n"
             "it, taken as the tool takes them) through the engine: (text, findings), text\n"
             "of the line's type with the line feed (None where validating), each finding a\n"
             "tuple (category, warning, pointer, value, written, message).  ValueError for\n"
             "a line feed before the end.");

/* A line feed at the end of the line, and a carriage return before it, as
 * the tool reads lines: 1 and *length without them, 0 where there is
 * none; -1 with ValueError for a line feed before the end. */
static int line_end(const char *line, Py_ssize_t *length)
{
    Py_ssize_t size = *length;
    const int feed = size > 0 && line[size - 1] == '\n';
    if (feed) {
        --size;
        if (size > 0 && line[size - 1] == '\r')
            --size;
    }
    if (memchr(line, '\n', (size_t)size) != NULL) {
        PyErr_SetString(PyExc_ValueError,
                        "a line holds a line feed before its end: split the text into lines");
        return -1;
    }
    *length = size;
    return feed;
}

/* The output of a str line as a str: the bytes it was decoded from with
 * surrogateescape, or its surrogates, as they came. */
static PyObject *output_text(const qvjson_buffer *buffer, PyObject *line)
{
    PyObject *const text =
        PyUnicode_DecodeUTF8(buffer->data, (Py_ssize_t)buffer->size, "surrogateescape");
    if (text == NULL || PyUnicode_AsUTF8AndSize(line, NULL) != NULL ||
        !PyErr_ExceptionMatches(PyExc_UnicodeEncodeError))
        return text;
    /* The line has surrogates that no bytes give: give them back. */
    PyErr_Clear();
    PyObject *const passed =
        PyUnicode_DecodeUTF8(buffer->data, (Py_ssize_t)buffer->size, "surrogatepass");
    if (passed == NULL) {
        PyErr_Clear();
        return text;
    }
    Py_DECREF(text);
    return passed;
}

/* The line feed the output keeps; -1 where the buffer cannot grow. */
static int output_feed(qvjson_buffer *buffer)
{
    if (buffer->capacity - buffer->size < 1 && output_grow(buffer, 1) < 0)
        return -1;
    buffer->data[buffer->size++] = '\n';
    return 0;
}

/* One line through the engine: 0, and new references in *text (of the
 * line's type; None where validating) and *rows (the findings' list, NULL
 * where there is none); -1 after an error. */
static int run_record(const qvjson_record_map *map, const qvjson_record_options *options,
                      PyObject *arg, PyObject **text, PyObject **rows)
{
    const char *line = NULL;
    Py_ssize_t length = 0;
    PyObject *owned = NULL;
    if (line_argument(arg, &line, &length, &owned) < 0)
        return -1;
    const int feed = line_end(line, &length);
    if (feed < 0) {
        Py_XDECREF(owned);
        return -1;
    }
    const int validating = options->mode == QVJSON_RECORD_VALIDATE;
    output_buffer output;
    output_start(&output);
    finding_sink sink = {NULL, 0};
    int verdict =
        qvjson_record(map, options, line, (size_t)length, validating ? NULL : &output.buffer,
                      collect_finding, &sink, NULL, NULL);
    if (verdict >= 0 && feed && !validating && output_feed(&output.buffer) < 0)
        verdict = QVJSON_RECORD_ENOMEM;
    *text = NULL;
    if (sink.failed || record_failed(verdict) < 0) {
        if (sink.failed && !PyErr_Occurred())
            PyErr_NoMemory();
    } else if (validating) {
        *text = Py_NewRef(Py_None);
    } else if (PyBytes_Check(arg)) {
        *text = PyBytes_FromStringAndSize(output.buffer.data, (Py_ssize_t)output.buffer.size);
    } else {
        *text = output_text(&output.buffer, arg);
    }
    output_end(&output);
    Py_XDECREF(owned);
    if (*text == NULL) {
        Py_XDECREF(sink.list);
        return -1;
    }
    *rows = sink.list;
    return 0;
}

static PyObject *record_map_record(PyObject *self, PyObject *const *args, Py_ssize_t nargs)
{
    if (nargs != 4) {
        PyErr_SetString(PyExc_TypeError, "record() takes (line, mode, flags, precision)");
        return NULL;
    }
    qvjson_record_options options;
    if (record_options(args[1], args[2], args[3], &options) < 0)
        return NULL;
    PyObject *text = NULL;
    PyObject *rows = NULL;
    if (run_record(((RecordMapObject *)self)->map, &options, args[0], &text, &rows) < 0)
        return NULL;
    return Py_BuildValue("(NN)", text, rows != NULL ? rows : PyTuple_New(0));
}

/* ---- The lines of an iterable, one result each ------------------------- */

// clang-format off
typedef struct {
    PyObject_HEAD
    PyObject *map;         /* the _RecordMap */
    PyObject *lines;       /* an iterator */
    PyObject *result_type; /* made of (text, [], []) for a line without findings; None: [] */
    PyObject *on_findings; /* on_findings(text, rows): the result of a line with findings */
    PyObject *fallback;    /* fallback(line): the result of any other line, or its error */
    qvjson_record_options options;
} LinesObject;
// clang-format on

/* The result of a line without findings. */
static PyObject *plain_result(LinesObject *self, PyObject *text)
{
    if (self->result_type == Py_None)
        return PyList_New(0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const newfunc tuple_new = (newfunc)PyType_GetSlot(&PyTuple_Type, Py_tp_new);
#pragma GCC diagnostic pop
    PyObject *const values = Py_BuildValue("(ONN)", text, PyList_New(0), PyList_New(0));
    PyObject *const args = values != NULL ? PyTuple_Pack(1, values) : NULL;
    PyObject *const result =
        args != NULL ? tuple_new((PyTypeObject *)self->result_type, args, NULL) : NULL;
    Py_XDECREF(args);
    Py_XDECREF(values);
    return result;
}

static PyObject *lines_next(PyObject *object)
{
    LinesObject *const self = (LinesObject *)object;
    PyObject *const line = PyIter_Next(self->lines);
    if (line == NULL)
        return NULL;
    PyObject *result = NULL;
    PyObject *text = NULL;
    PyObject *rows = NULL;
    if (!PyUnicode_CheckExact(line) && !PyBytes_CheckExact(line)) {
        result = PyObject_CallFunctionObjArgs(self->fallback, line, NULL);
    } else if (run_record(((RecordMapObject *)self->map)->map, &self->options, line, &text, &rows) <
               0) {
        if (PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            result = PyObject_CallFunctionObjArgs(self->fallback, line, NULL);
        }
    } else if (rows != NULL) {
        result = PyObject_CallFunctionObjArgs(self->on_findings, text, rows, NULL);
    } else {
        result = plain_result(self, text);
    }
    Py_XDECREF(text);
    Py_XDECREF(rows);
    Py_DECREF(line);
    return result;
}

static void lines_dealloc(PyObject *object)
{
    LinesObject *const self = (LinesObject *)object;
    PyTypeObject *const type = Py_TYPE(object);
    Py_XDECREF(self->map);
    Py_XDECREF(self->lines);
    Py_XDECREF(self->result_type);
    Py_XDECREF(self->on_findings);
    Py_XDECREF(self->fallback);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    const freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);
#pragma GCC diagnostic pop
    free_object(object);
    Py_DECREF(type);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
static PyType_Slot lines_slots[] = {
    {Py_tp_iter, (void *)PyObject_SelfIter},
    {Py_tp_iternext, (void *)lines_next},
    {Py_tp_dealloc, (void *)lines_dealloc},
    {0, NULL},
};

static PyType_Spec lines_type_shape = {
    "qvjson._qvjson._Lines", sizeof(LinesObject), 0, Py_TPFLAGS_DEFAULT, lines_slots,
};
#pragma GCC diagnostic pop

PyDoc_STRVAR(record_map_lines_doc,
             "lines($self, lines, mode, flags, precision, result_type, on_findings, fallback, /)\n"
             "--\n\n"
             "An iterator of the results of each line of lines: result_type made of\n"
             "(text, [], []) (a new [] where result_type is None) for a str or bytes line\n"
             "without findings, on_findings(text, rows) for one with, fallback(line) for\n"
             "any other line and for one the engine cannot take.");

static PyObject *record_map_lines(PyObject *self, PyObject *const *args, Py_ssize_t nargs)
{
    if (nargs != 7) {
        PyErr_SetString(PyExc_TypeError, "lines() takes (lines, mode, flags, precision, "
                                         "result_type, on_findings, fallback)");
        return NULL;
    }
    qvjson_record_options options;
    if (record_options(args[1], args[2], args[3], &options) < 0)
        return NULL;
    if (args[4] != Py_None && !PyType_Check(args[4])) {
        PyErr_SetString(PyExc_TypeError, "result_type is a tuple's subclass or None");
        return NULL;
    }
    PyObject *const lines = PyObject_GetIter(args[0]);
    if (lines == NULL)
        return NULL;
    PyObject *const module = PyType_GetModule(Py_TYPE(self));
    module_state *const state = module != NULL ? state_of(module) : NULL;
    if (state == NULL) {
        Py_DECREF(lines);
        return NULL;
    }
    PyTypeObject *const type = (PyTypeObject *)state->lines_type;
    LinesObject *const made = (LinesObject *)new_instance(type);
    if (made == NULL) {
        Py_DECREF(lines);
        return NULL;
    }
    made->map = Py_NewRef(self);
    made->lines = lines;
    made->result_type = Py_NewRef(args[4]);
    made->on_findings = Py_NewRef(args[5]);
    made->fallback = Py_NewRef(args[6]);
    made->options = options;
    return (PyObject *)made;
}

PyDoc_STRVAR(record_map_value_doc,
             "value($self, entry, mode, flags, precision, pointer, text, /)\n--\n\n"
             "One value, its JSON text (None: absent), under entry's kind: (text,\n"
             "findings), text the converted value's JSON text or None where it is left.");

static PyObject *record_map_value(PyObject *self, PyObject *const *args, Py_ssize_t nargs)
{
    if (nargs != 6) {
        PyErr_SetString(PyExc_TypeError,
                        "value() takes (entry, mode, flags, precision, pointer, text)");
        return NULL;
    }
    const Py_ssize_t entry = PyLong_AsSsize_t(args[0]);
    qvjson_record_options options;
    if ((entry == -1 && PyErr_Occurred()) ||
        record_options(args[1], args[2], args[3], &options) < 0)
        return NULL;
    Py_ssize_t pointer_length = 0;
    const char *const pointer = PyUnicode_AsUTF8AndSize(args[4], &pointer_length);
    if (pointer == NULL)
        return NULL;
    const char *text = NULL;
    Py_ssize_t length = 0;
    if (args[5] != Py_None && (text = PyUnicode_AsUTF8AndSize(args[5], &length)) == NULL)
        return NULL;
    output_buffer output;
    output_start(&output);
    finding_sink sink = {NULL, 0};
    const int verdict = qvjson_record_value(((RecordMapObject *)self)->map, (size_t)entry, &options,
                                            pointer, (size_t)pointer_length, text, (size_t)length,
                                            &output.buffer, collect_finding, &sink, NULL);
    PyObject *result = NULL;
    if (sink.failed || record_failed(verdict) < 0) {
        if (sink.failed && !PyErr_Occurred())
            PyErr_NoMemory();
    } else {
        PyObject *const converted =
            output.buffer.size == 0
                ? Py_NewRef(Py_None)
                : PyUnicode_DecodeUTF8(output.buffer.data, (Py_ssize_t)output.buffer.size, NULL);
        if (converted != NULL)
            result = Py_BuildValue("(NN)", converted, findings_of(&sink));
        sink.list = NULL;
    }
    Py_XDECREF(sink.list);
    output_end(&output);
    return result;
}

static PyMethodDef record_map_methods[] = {
    {"entries", record_map_entries, METH_NOARGS, record_map_entries_doc},
    {"record", (PyCFunction)(void (*)(void))record_map_record, METH_FASTCALL,
     record_map_record_doc},
    {"value", (PyCFunction)(void (*)(void))record_map_value, METH_FASTCALL, record_map_value_doc},
    {"lines", (PyCFunction)(void (*)(void))record_map_lines, METH_FASTCALL, record_map_lines_doc},
    {NULL, NULL, 0, NULL},
};

static char record_map_doc[] = "_RecordMap(sources)\n--\n\n"
                               "A field map compiled by the library's record engine.";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
static PyType_Slot record_map_slots[] = {
    {Py_tp_doc, record_map_doc},
    {Py_tp_new, (void *)record_map_new},
    {Py_tp_dealloc, (void *)record_map_dealloc},
    {Py_tp_methods, record_map_methods},
    {0, NULL},
};

static PyType_Spec record_map_type_shape = {
    "qvjson._qvjson._RecordMap", sizeof(RecordMapObject), 0, Py_TPFLAGS_DEFAULT, record_map_slots,
};
#pragma GCC diagnostic pop

/* ---- The module --------------------------------------------------------- */

static PyMethodDef module_methods[] = {
    {"format_time", (PyCFunction)(void (*)(void))format_time, METH_VARARGS | METH_KEYWORDS,
     format_time_doc},
    {"parse_time", parse_time, METH_O, parse_time_doc},
    {"time_range", time_range_of, METH_NOARGS, time_range_doc},
    {"status_message", status_message, METH_O, status_message_doc},
    {"library_version", library_version, METH_NOARGS, library_version_doc},
    {"stems", stems, METH_NOARGS, stems_doc},
    {NULL, NULL, 0, NULL},
};

static int module_exec(PyObject *module)
{
    module_state *const state = state_of(module);
    state->range.first = time_end(0, LLONG_MIN);
    state->range.last = time_end(0, LLONG_MAX);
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
    state->lines_type = PyType_FromModuleAndSpec(module, &lines_type_shape, NULL);
    if (state->lines_type == NULL)
        return -1;
    state->record_map_type = PyType_FromModuleAndSpec(module, &record_map_type_shape, NULL);
    if (state->record_map_type == NULL ||
        PyModule_AddObjectRef(module, "_RecordMap", state->record_map_type) < 0)
        return -1;
    static const struct {
        const char *name;
        long value;
    } record_constants[] = {
        {"_SOURCE_MAP", QVJSON_SOURCE_MAP},         {"_SOURCE_FIELD", QVJSON_SOURCE_FIELD},
        {"_SOURCE_PAIR", QVJSON_SOURCE_PAIR},       {"_FIELD_REQUIRE", QVJSON_FIELD_REQUIRE},
        {"_FIELD_OPTIONAL", QVJSON_FIELD_OPTIONAL}, {"_ENCODE", QVJSON_RECORD_ENCODE},
        {"_DECODE", QVJSON_RECORD_DECODE},          {"_VALIDATE", QVJSON_RECORD_VALIDATE},
        {"_REQUIRE", QVJSON_RECORD_REQUIRE},        {"_STRICT", QVJSON_RECORD_STRICT},
        {"_PRECISION", QVJSON_RECORD_PRECISION},    {"_RESPELL", QVJSON_RECORD_RESPELL},
    };
    for (size_t i = 0; i < sizeof record_constants / sizeof record_constants[0]; ++i) {
        if (PyModule_AddIntConstant(module, record_constants[i].name, record_constants[i].value) <
            0)
            return -1;
    }
    return PyModule_AddStringConstant(module, "__version__", QVJSON_VERSION_STRING);
}

static int module_traverse(PyObject *module, visitproc visit, void *arg)
{
    Py_VISIT(state_of(module)->kind_type);
    Py_VISIT(state_of(module)->error);
    Py_VISIT(state_of(module)->record_map_type);
    Py_VISIT(state_of(module)->lines_type);
    return 0;
}

static int module_clear(PyObject *module)
{
    Py_CLEAR(state_of(module)->kind_type);
    Py_CLEAR(state_of(module)->error);
    Py_CLEAR(state_of(module)->record_map_type);
    Py_CLEAR(state_of(module)->lines_type);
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
