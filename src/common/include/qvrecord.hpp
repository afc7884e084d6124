/* SPDX-License-Identifier: MIT */
/*
 * qvrecord.hpp - the machinery of the record engine that is not about the
 * kinds: a scanner of JSON text that checks it as jansson's reader does
 * without building anything, a fixed-size text builder for messages, the
 * quoting of texts in messages, JSON Pointer tokens and the shortest real
 * of a number of microseconds.
 *
 * Nothing here allocates or keeps state; every function works on the
 * caller's bytes and buffers.
 */
#ifndef QVRECORD_HPP
#define QVRECORD_HPP

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvrecord {

/* ---- Bytes ------------------------------------------------------------- */

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// JSON's white space, as jansson skips it.
constexpr bool is_json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline const char *skip_space(const char *at, const char *end)
{
    while (at < end && is_json_space(*at))
        ++at;
    return at;
}

// The length of the UTF-8 sequence at the start of [at, end), 0 where it is
// not one: a lead byte, as many continuation bytes as it calls for, no
// longer than needed, no surrogate, nothing above U+10FFFF (what jansson
// refuses).
inline std::size_t utf8_sequence(const char *at, const char *end, char32_t &code_point)
{
    const auto byte = [at](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80U) {
        code_point = lead;
        return 1;
    }
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
        value = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        value = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        value = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - at) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U)
            return 0;
        value = (value << 6U) | (byte(i) & 0x3FU);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
}

inline bool utf8_valid(const char *at, const char *end)
{
    char32_t code_point = 0;
    while (at < end) {
        const std::size_t length = utf8_sequence(at, end, code_point);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

/* ---- A text of bounded size, for messages ------------------------------- */

// Appends cut at the capacity, never past it; the text is always
// NUL-terminated.
template <std::size_t capacity> class Text {
  public:
    Text &add(const char *text, std::size_t length)
    {
        const std::size_t room = capacity - 1 - size_;
        if (length > room)
            length = room;
        std::memcpy(data_ + size_, text, length);
        size_ += length;
        data_[size_] = '\0';
        return *this;
    }
    Text &add(const char *text) { return add(text, std::strlen(text)); }
    Text &add(char c)
    {
        if (size_ + 1 < capacity) {
            data_[size_++] = c;
            data_[size_] = '\0';
        }
        return *this;
    }
    Text &number(long long value)
    {
        char digits[24];
        char *out = digits + sizeof digits;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        do {
            *--out = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            *--out = '-';
        return add(out, static_cast<std::size_t>(digits + sizeof digits - out));
    }
    Text &unsigned_number(unsigned long long value)
    {
        char digits[24];
        char *out = digits + sizeof digits;
        do {
            *--out = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return add(out, static_cast<std::size_t>(digits + sizeof digits - out));
    }
    // text quoted as quote() writes it.
    Text &quoted(const char *text, std::size_t held, std::size_t length);
    Text &quoted(const char *text, std::size_t length) { return quoted(text, length, length); }

    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    void clear()
    {
        size_ = 0;
        data_[0] = '\0';
    }

    Text() { data_[0] = '\0'; }

  private:
    // Only as much of it as is written is ever set: a message's buffer
    // costs nothing where no message is made.
    char data_[capacity];
    std::size_t size_ = 0;
};

// Characters that show as nothing, or change how the text around them
// shows: format characters (bidirectional controls among them), the line
// and paragraph separators, private use, the other default-ignorable code
// points; noncharacters are tested apart.
inline bool is_invisible(char32_t code_point)
{
    constexpr struct {
        char32_t first;
        char32_t last;
    } invisible[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
        {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xE000, 0xF8FF},
        {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
    };
    if ((code_point & 0xFFFEU) == 0xFFFEU)
        return true;
    for (const auto &range : invisible) {
        if (code_point >= range.first && code_point <= range.last)
            return true;
    }
    return false;
}

// A text for a message: in double quotes, quotes and backslashes after a
// backslash, control characters and bytes that are not UTF-8 as \xHH,
// invisible characters as \u{hex}.  At most 80 characters between the
// quotes; where the text (held bytes of a value of length bytes) goes on,
// "…" and its length in bytes follow.
template <std::size_t capacity>
Text<capacity> &Text<capacity>::quoted(const char *text, std::size_t held, std::size_t length)
{
    static constexpr char hex[] = "0123456789abcdef";
    static constexpr std::size_t shown_max = 80;
    add('"');
    std::size_t shown = 0;
    std::size_t at = 0;
    const char *const end = text + held;
    while (at < held) {
        char32_t code_point = 0;
        std::size_t sequence = utf8_sequence(text + at, end, code_point);
        char escape[16];
        std::size_t width = 0;
        if (sequence == 0 || code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) {
            const auto byte = static_cast<unsigned char>(text[at]);
            sequence = 1;
            escape[0] = '\\';
            escape[1] = 'x';
            escape[2] = hex[byte >> 4U];
            escape[3] = hex[byte & 0x0fU];
            width = 4;
        } else if (code_point == '"' || code_point == '\\') {
            escape[0] = '\\';
            escape[1] = text[at];
            width = 2;
        } else if (is_invisible(code_point)) {
            char digits[8];
            char *out = digits + sizeof digits;
            std::uint32_t value = code_point;
            do {
                *--out = hex[value % 16];
                value /= 16;
            } while (value != 0);
            escape[0] = '\\';
            escape[1] = 'u';
            escape[2] = '{';
            width = 3;
            while (out < digits + sizeof digits)
                escape[width++] = *out++;
            escape[width++] = '}';
        }
        const std::size_t columns = width == 0 ? 1 : width;
        if (shown + columns > shown_max)
            break;
        shown += columns;
        if (width == 0) {
            add(text + at, sequence);
        } else {
            add(escape, width);
        }
        at += sequence;
    }
    add('"');
    if (at < length)
        add("\xE2\x80\xA6 (").unsigned_number(length).add(" bytes)");
    return *this;
}

/* ---- Scanning JSON ------------------------------------------------------ */

// Why a text is not JSON as jansson reads it.
enum class Fault : std::uint8_t {
    none,
    end,         // the line ends inside a value
    unexpected,  // a byte that starts no token here
    nul,         // a raw NUL byte
    control,     // a control character in a string
    utf8,        // a byte that is not UTF-8
    escape,      // a backslash that starts no escape
    surrogate,   // a \u escape of a lone surrogate
    number,      // a number that is not one
    literal,     // true, false or null misspelt
    depth,       // more than max_depth levels of arrays and objects
    trailing,    // something after the value
    not_object,  // the line's value is no object
};

// jansson's reader stops at 2048 levels.
constexpr std::size_t max_depth = 2048;

inline int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at at (within end), -1 where there are none.
inline long hex4(const char *at, const char *end)
{
    if (end - at < 4)
        return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(at[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

struct Scan {
    const char *at;  // past what was read, or where the fault is
    Fault fault;
};

// Eight bytes at once: whether any is a quote, a backslash, below 0x20 or
// above 0x7F.
[[gnu::always_inline]] inline bool plain_word(const char *at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    const std::uint64_t special =
        ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | (word - ones * 0x20) | word;
    return (special & high) == 0;
}

// The escape after the backslash at at[-1]: past it, or its fault.  Where
// out is not null, the character it stands for is appended there (at most
// four bytes).
inline Scan scan_escape(const char *at, const char *end, char *&out)
{
    if (at >= end)
        return {at, Fault::end};
    const char c = *at;
    const char *const plain = "\"\\/bfnrt";
    const char *const meant = "\"\\/\b\f\n\r\t";
    for (int i = 0; plain[i] != '\0'; ++i) {
        if (c == plain[i]) {
            if (out != nullptr)
                *out++ = meant[i];
            return {at + 1, Fault::none};
        }
    }
    if (c != 'u')
        return {at - 1, Fault::escape};
    long unit = hex4(at + 1, end);
    if (unit < 0)
        return {at - 1, Fault::escape};
    const char *next = at + 5;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return {at - 1, Fault::surrogate};
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low =
            end - next >= 2 && next[0] == '\\' && next[1] == 'u' ? hex4(next + 2, end) : -1;
        if (low < 0xDC00 || low > 0xDFFF)
            return {at - 1, Fault::surrogate};
        next += 6;
        unit = 0x10000 + ((unit - 0xD800) << 10U) + (low - 0xDC00);
    }
    if (out != nullptr) {
        const auto c32 = static_cast<std::uint32_t>(unit);
        if (c32 < 0x80) {
            *out++ = static_cast<char>(c32);
        } else if (c32 < 0x800) {
            *out++ = static_cast<char>(0xC0U | (c32 >> 6U));
            *out++ = static_cast<char>(0x80U | (c32 & 0x3FU));
        } else if (c32 < 0x10000) {
            *out++ = static_cast<char>(0xE0U | (c32 >> 12U));
            *out++ = static_cast<char>(0x80U | ((c32 >> 6U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | (c32 & 0x3FU));
        } else {
            *out++ = static_cast<char>(0xF0U | (c32 >> 18U));
            *out++ = static_cast<char>(0x80U | ((c32 >> 12U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | ((c32 >> 6U) & 0x3FU));
            *out++ = static_cast<char>(0x80U | (c32 & 0x3FU));
        }
    }
    return {next, Fault::none};
}

// A JSON string whose opening quote is at at: past its closing quote, or
// the fault.  escaped tells whether it holds a backslash.
[[gnu::always_inline]] inline Scan scan_string(const char *at, const char *end, bool &escaped)
{
    ++at;
    escaped = false;
    char *none = nullptr;
    for (;;) {
        while (end - at >= 8 && plain_word(at))
            at += 8;
        if (at >= end)
            return {at, Fault::end};
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"')
            return {at + 1, Fault::none};
        if (c == '\\') {
            escaped = true;
            const Scan escape = scan_escape(at + 1, end, none);
            if (escape.fault != Fault::none)
                return escape;
            at = escape.at;
        } else if (c < 0x20) {
            return {at, c == 0 ? Fault::nul : Fault::control};
        } else if (c < 0x80) {
            ++at;
        } else {
            char32_t code_point = 0;
            const std::size_t length = utf8_sequence(at, end, code_point);
            if (length == 0)
                return {at, Fault::utf8};
            at += length;
        }
    }
}

// The value of the checked string [first, last) (its quotes excluded) into
// out, which holds last - first bytes at least: its length.
inline std::size_t unescape(const char *first, const char *last, char *out)
{
    char *const start = out;
    while (first < last) {
        const char *const backslash = static_cast<const char *>(
            std::memchr(first, '\\', static_cast<std::size_t>(last - first)));
        const char *const stop = backslash == nullptr ? last : backslash;
        std::memcpy(out, first, static_cast<std::size_t>(stop - first));
        out += stop - first;
        if (backslash == nullptr)
            break;
        first = scan_escape(backslash + 1, last, out).at;
    }
    return static_cast<std::size_t>(out - start);
}

[[gnu::always_inline]] inline const char *skip_digits(const char *at, const char *end)
{
    while (at < end && is_digit(*at))
        ++at;
    return at;
}

// One or more digits at at: past them, or nullptr.
[[gnu::always_inline]] inline const char *some_digits(const char *at, const char *end)
{
    return at < end && is_digit(*at) ? skip_digits(at + 1, end) : nullptr;
}

// A JSON number at at: past it, or its fault.  integer: no fraction and no
// exponent.
[[gnu::always_inline]] inline Scan scan_number(const char *at, const char *end, bool &integer)
{
    const char *const start = at;
    integer = true;
    if (at < end && *at == '-')
        ++at;
    // The integer part: 0, or digits without a leading zero.
    const char *const first = at;
    at = some_digits(at, end);
    if (at == nullptr || (*first == '0' && at - first > 1))
        return {start, Fault::number};
    if (at < end && *at == '.') {
        integer = false;
        at = some_digits(at + 1, end);
        if (at == nullptr)
            return {start, Fault::number};
    }
    if (at < end && (*at == 'e' || *at == 'E')) {
        integer = false;
        ++at;
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        at = some_digits(at, end);
        if (at == nullptr)
            return {start, Fault::number};
    }
    return {at, Fault::none};
}

inline Scan scan_literal(const char *at, const char *end)
{
    const char *word = *at == 't' ? "true" : *at == 'f' ? "false" : "null";
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(end - at) < length || std::memcmp(at, word, length) != 0)
        return {at, Fault::literal};
    return {at + length, Fault::none};
}

// One JSON value at at (white space before it skipped), with depth levels
// of arrays and objects around it: past it, or the first fault, as
// jansson's reader finds it.  Iterative: the kinds of the open levels are
// bits of a stack of max_depth bits.
// What a byte that starts no token here is: a raw NUL, or unexpected.
inline Fault unexpected_at(const char *at)
{
    return *at == '\0' ? Fault::nul : Fault::unexpected;
}

// A scalar at at (not white space): past it, or its fault.
[[gnu::always_inline]] inline Scan skip_scalar(const char *at, const char *end)
{
    bool flag = false;
    const char c = *at;
    if (c == '"')
        return scan_string(at, end, flag);
    if (c == '-' || is_digit(c))
        return scan_number(at, end, flag);
    if (c == 't' || c == 'f' || c == 'n')
        return scan_literal(at, end);
    return {at, unexpected_at(at)};
}

// A member's name at at (white space before it skipped) and the colon
// after it: past the colon.
[[gnu::always_inline]] inline Scan member_name(const char *at, const char *end)
{
    at = skip_space(at, end);
    if (at >= end)
        return {at, Fault::end};
    if (*at != '"')
        return {at, unexpected_at(at)};
    bool escaped = false;
    const Scan key = scan_string(at, end, escaped);
    if (key.fault != Fault::none)
        return key;
    at = skip_space(key.at, end);
    if (at >= end)
        return {at, Fault::end};
    if (*at != ':')
        return {at, unexpected_at(at)};
    return {at + 1, Fault::none};
}

// The open arrays and objects of skip_value, a bit each: a word is set
// whole when its first level opens, so that none is read before it is
// written.
class Levels {
  public:
    void push(bool object)
    {
        const std::uint64_t bit = std::uint64_t{1} << (count_ % 64);
        const std::uint64_t word = count_ % 64 == 0 ? 0 : bits_[count_ / 64];
        bits_[count_ / 64] = object ? word | bit : word & ~bit;
        ++count_;
    }
    void pop() { --count_; }
    std::size_t size() const { return count_; }
    bool object() const { return ((bits_[(count_ - 1) / 64] >> ((count_ - 1) % 64)) & 1U) != 0; }

  private:
    std::uint64_t bits_[max_depth / 64 + 1];
    std::size_t count_ = 0;
};

// The start of a value at at: a scalar read past, an empty array or object
// read past, or a level opened (past its '[', or past its first member's
// colon) with `opened` set.
[[gnu::always_inline]] inline Scan value_start(const char *at, const char *end, std::size_t depth,
                                               Levels &levels, bool &opened)
{
    opened = false;
    at = skip_space(at, end);
    if (at >= end)
        return {at, Fault::end};
    if (*at != '{' && *at != '[')
        return skip_scalar(at, end);
    if (depth + levels.size() + 1 > max_depth)
        return {at, Fault::depth};
    const bool object = *at == '{';
    at = skip_space(at + 1, end);
    if (at < end && *at == (object ? '}' : ']'))
        return {at + 1, Fault::none};
    levels.push(object);
    opened = true;
    return object ? member_name(at, end) : Scan{at, Fault::none};
}

// After a value: past the ends of the levels it closes and, where another
// member or element follows, its comma (and name and colon); `done` where
// no level is open.
[[gnu::always_inline]] inline Scan value_end(const char *at, const char *end, Levels &levels,
                                             bool &done)
{
    for (;;) {
        done = levels.size() == 0;
        if (done)
            return {at, Fault::none};
        at = skip_space(at, end);
        if (at >= end)
            return {at, Fault::end};
        const bool object = levels.object();
        if (*at == (object ? '}' : ']')) {
            levels.pop();
            ++at;
            continue;
        }
        if (*at != ',')
            return {at, unexpected_at(at)};
        return object ? member_name(at + 1, end) : Scan{at + 1, Fault::none};
    }
}

// One JSON value at at (white space before it skipped), with depth levels
// of arrays and objects around it: past it, or the first fault, as
// jansson's reader finds it.  Iterative, its levels a stack of bits.
inline Scan skip_value(const char *at, const char *end, std::size_t depth)
{
    Levels levels;
    for (;;) {
        bool opened = false;
        const Scan start = value_start(at, end, depth, levels, opened);
        if (start.fault != Fault::none)
            return start;
        at = start.at;
        if (opened)
            continue;
        bool done = false;
        const Scan after = value_end(at, end, levels, done);
        if (after.fault != Fault::none || done)
            return after;
        at = after.at;
    }
}

// skip_value for any value at at, white space before it skipped: scalars
// without the levels' stack.
[[gnu::always_inline]] inline Scan skip_any(const char *at, const char *end, std::size_t depth)
{
    at = skip_space(at, end);
    if (at < end && *at != '{' && *at != '[')
        return skip_scalar(at, end);
    return skip_value(at, end, depth);
}

// Whether [at, end) is one JSON object and white space, as jansson reads a
// record: the plain pass of the scanner that the engine is measured against.
inline Scan check_record(const char *at, const char *end)
{
    at = skip_space(at, end);
    if (at >= end || *at != '{')
        return {at, at < end && *at == '\0' ? Fault::nul : Fault::not_object};
    const Scan value = skip_value(at, end, 0);
    if (value.fault != Fault::none)
        return value;
    const char *const rest = skip_space(value.at, end);
    if (rest != end)
        return {rest, *rest == '\0' ? Fault::nul : Fault::trailing};
    return value;
}

/* ---- JSON Pointer ---------------------------------------------------------- */

// Whether a token is a decimal index as RFC 6901 writes one: digits without
// a leading zero, and within 18 digits.
inline bool array_index(const char *token, std::size_t length, std::uint64_t &index)
{
    if (length == 0 || length > 18 || (length > 1 && token[0] == '0'))
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (!is_digit(token[i]))
            return false;
        value = value * 10 + static_cast<std::uint64_t>(token[i] - '0');
    }
    index = value;
    return true;
}

// The bytes that '/' and a token take in a pointer: ~ and / escaped.
inline std::size_t escaped_size(const char *token, std::size_t length)
{
    std::size_t size = 1 + length;
    for (std::size_t i = 0; i < length; ++i)
        size += token[i] == '~' || token[i] == '/' ? 1 : 0;
    return size;
}

// '/' and the token, escaped, at out: past them.
inline char *escape_token(const char *token, std::size_t length, char *out)
{
    *out++ = '/';
    for (std::size_t i = 0; i < length; ++i) {
        if (token[i] == '~' || token[i] == '/') {
            *out++ = '~';
            *out++ = token[i] == '~' ? '0' : '1';
        } else {
            *out++ = token[i];
        }
    }
    return out;
}

/* ---- Numbers ------------------------------------------------------------- */

// value rounded to a double.  Where the machine computes in a wider
// format (the x87 unit of i386, FLT_EVAL_METHOD 2), a quotient is held in
// 80 bits until it is stored: the store rounds it, as every other machine
// rounds each operation.
inline double as_double(double value)
{
#if FLT_EVAL_METHOD == 0
    return value;
#else
    const volatile double stored = value;
    return stored;
#endif
}

// Powers of ten that a double holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

#if FLT_EVAL_METHOD != 0
// Whether target (positive) is the double nearest to magnitude (below 2^53)
// over 10^places (up to 10^6), decided exactly: the x87 unit rounds a
// quotient twice, to 64 bits and then to 53, and may miss by one.  The
// midpoints between target and its neighbours have 54 bits, a long double
// exactly, and fmal gives the sign of midpoint * 10^places - magnitude with
// one rounding; a tie goes to the even neighbour.
inline bool nearest_is(std::uint64_t magnitude, int places, double target)
{
    const auto power = static_cast<long double>(exact_powers[places]);
    const auto value = static_cast<long double>(magnitude);
    const long double below = (static_cast<long double>(target) + std::nextafter(target, 0.0)) / 2;
    const long double above =
        (static_cast<long double>(target) + std::nextafter(target, HUGE_VAL)) / 2;
    const long double low = std::fma(below, power, -value);
    const long double high = std::fma(above, power, -value);
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof target, "a double has 64 bits");
    std::memcpy(&bits, &target, sizeof bits);
    const bool even = (bits & 1U) == 0;
    return (low < 0 || (low == 0 && even)) && (high > 0 || (high == 0 && even));
}
#endif

// The double nearest to magnitude (below 2^53) over 10^places (up to 10^6),
// negated where negative: one division where each operation is rounded to
// a double, and corrected by one where the machine rounds twice.
inline double nearest_quotient(bool negative, std::uint64_t magnitude, int places)
{
#if FLT_EVAL_METHOD == 0
    const double quotient = static_cast<double>(magnitude) / exact_powers[places];
#else
    double quotient = as_double(static_cast<double>(magnitude) / exact_powers[places]);
    if (!nearest_is(magnitude, places, quotient)) {
        const double up = std::nextafter(quotient, HUGE_VAL);
        quotient = nearest_is(magnitude, places, up) ? up : std::nextafter(quotient, 0.0);
    }
#endif
    return negative ? -quotient : quotient;
}

// The double nearest to microseconds / 10^6 (within 2^53 in magnitude).
inline double seconds_of(std::int64_t microseconds)
{
#if FLT_EVAL_METHOD == 0
    return static_cast<double>(microseconds) / 1e6;
#else
    const bool negative = microseconds < 0;
    return nearest_quotient(negative,
                            negative ? 0 - static_cast<std::uint64_t>(microseconds)
                                     : static_cast<std::uint64_t>(microseconds),
                            6);
#endif
}

// The decimal digits of a number as a whole number: its significant
// digits, at most 19 of them, and the power of ten they stand at.
struct Decimal {
    std::uint64_t mantissa = 0;
    long exponent = 0;
    int digits = 0;  // significant ones
    bool fits = true;
};

// The digits of [at, end) into decimal, those after the point counting
// down the exponent.
inline const char *add_digits(const char *at, const char *end, Decimal &decimal, bool after_point)
{
    for (; at < end && is_digit(*at); ++at) {
        if (*at != '0' || decimal.digits != 0) {
            ++decimal.digits;
            decimal.fits = decimal.fits && decimal.digits <= 19;
        }
        if (decimal.fits)
            decimal.mantissa = decimal.mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
        decimal.exponent -= after_point ? 1 : 0;
    }
    return at;
}

// The exponent part of a checked number at at ('e' or 'E' and digits):
// its power of ten, held within +-100000.
inline long exponent_of(const char *at, const char *end)
{
    if (at >= end || (*at != 'e' && *at != 'E'))
        return 0;
    ++at;
    bool minus = false;
    if (*at == '+' || *at == '-')
        minus = *at++ == '-';
    long power = 0;
    for (; at < end && is_digit(*at); ++at)
        power = power < 100000 ? power * 10 + (*at - '0') : power;
    return minus ? -power : power;
}

// The double nearest to a checked JSON number's text where it can be had
// exactly with one rounding: a whole number up to 2^53 and a power of ten
// of at most 22 (Clinger's fast path).  False where not.
inline bool fast_real(const char *at, const char *end, double &value)
{
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    Decimal decimal;
    at = add_digits(at, end, decimal, false);
    if (at < end && *at == '.')
        at = add_digits(at + 1, end, decimal, true);
    decimal.exponent += exponent_of(at, end);
    if (!decimal.fits || decimal.mantissa > (std::uint64_t{1} << 53U))
        return false;
    if (decimal.mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    // Where the machine rounds twice (to 80 bits, then to a double), one
    // operation is not exact: the caller's reader decides.
    if (decimal.exponent < -22 || decimal.exponent > 22 || FLT_EVAL_METHOD != 0)
        return false;
    const auto m = static_cast<double>(decimal.mantissa);
    value = decimal.exponent < 0 ? m / exact_powers[-decimal.exponent]
                                 : m * exact_powers[decimal.exponent];
    value = negative ? -value : value;
    return true;
}

// The whole number of `places` (1 to 6) fraction digits nearest to
// magnitude microseconds that reads back as target, where one of the two
// around it does; -1 where neither does.
inline std::int64_t candidate_of(std::uint64_t magnitude, int places, double sign, double target)
{
    std::uint64_t unit = 1;
    for (int i = places; i < 6; ++i)
        unit *= 10;
    const std::uint64_t low = magnitude / unit;
    std::int64_t best = -1;
    std::uint64_t best_distance = 0;
    for (std::uint64_t candidate = low; candidate <= low + 1; ++candidate) {
#if FLT_EVAL_METHOD == 0
        const bool reads_back =
            sign * static_cast<double>(candidate) / exact_powers[places] == target;
#else
        const bool reads_back = nearest_is(candidate, places, sign * target);
#endif
        if (!reads_back)
            continue;
        const std::uint64_t scaled = candidate * unit;
        const std::uint64_t distance = scaled > magnitude ? scaled - magnitude : magnitude - scaled;
        if (best < 0 || distance < best_distance) {
            best = static_cast<std::int64_t>(candidate);
            best_distance = distance;
        }
    }
    return best;
}

// value's digits as fixed text with `places` of them after the point, into
// out: its length.
inline std::size_t fixed_text(bool negative, std::uint64_t value, int places, char *out)
{
    char digits[24];
    int count = 0;
    for (; value != 0 || count <= places; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    std::size_t length = 0;
    if (negative)
        out[length++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[length++] = digits[i];
        if (i == places && i != 0)
            out[length++] = '.';
    }
    return length;
}

// The same digits as std::to_chars writes them in scientific form: the
// significant digits, "e", the sign and at least two digits of the power.
inline std::size_t scientific_text(const char *fixed, std::size_t length, char *out)
{
    std::size_t size = 0;
    std::size_t at = 0;
    if (fixed[0] == '-')
        out[size++] = fixed[at++];
    // The position of the point, and the significant digits.
    std::size_t point = length;
    char digits[24];
    std::size_t count = 0;
    long first = -1;  // the place of the first significant digit, counted from the point
    long place = 0;
    for (std::size_t i = at; i < length; ++i) {
        if (fixed[i] == '.') {
            point = i;
            continue;
        }
        if (fixed[i] != '0' || count != 0) {
            if (count == 0)
                first = static_cast<long>(i);
            digits[count++] = fixed[i];
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    place = static_cast<long>(point) - first - (first < static_cast<long>(point) ? 1 : 0);
    out[size++] = digits[0];
    if (count > 1) {
        out[size++] = '.';
        for (std::size_t i = 1; i < count; ++i)
            out[size++] = digits[i];
    }
    out[size++] = 'e';
    out[size++] = place < 0 ? '-' : '+';
    const long power = place < 0 ? -place : place;
    if (power >= 100)
        out[size++] = static_cast<char>('0' + power / 100);
    out[size++] = static_cast<char>('0' + power / 10 % 10);
    out[size++] = static_cast<char>('0' + power % 10);
    return size;
}

// The shortest decimal text that reads back as the double nearest to
// `microseconds` / 10^6 (within 2^53 in magnitude, not a whole number of
// seconds), written as std::to_chars writes the shortest text: fixed or
// scientific, whichever is shorter, fixed where both are as long.  Each
// candidate is read back exactly: a whole number below 2^53 over a power of
// ten up to 10^6 is one rounding.  Returns the length written to out (at
// least 32 bytes).
inline std::size_t shortest_seconds(std::int64_t microseconds, char *out)
{
    const double target = seconds_of(microseconds);
    const bool negative = microseconds < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(microseconds)
                                             : static_cast<std::uint64_t>(microseconds);
    std::uint64_t chosen = magnitude;
    int places = 6;
    for (int f = 1; f < 6; ++f) {
        const std::int64_t found = candidate_of(magnitude, f, negative ? -1.0 : 1.0, target);
        if (found >= 0) {
            chosen = static_cast<std::uint64_t>(found);
            places = f;
            break;
        }
    }
    char fixed[40];
    const std::size_t fixed_length = fixed_text(negative, chosen, places, fixed);
    char scientific[40];
    const std::size_t scientific_length = scientific_text(fixed, fixed_length, scientific);
    const bool shorter = scientific_length < fixed_length;
    std::memcpy(out, shorter ? scientific : fixed, shorter ? scientific_length : fixed_length);
    return shorter ? scientific_length : fixed_length;
}

}  // namespace qvrecord

#endif  // QVRECORD_HPP
