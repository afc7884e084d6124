// SPDX-License-Identifier: MIT
// The record engine: the field map's rules and refusals, every byte that is
// not converted kept, both directions and validation of each kind, every
// category of finding, bad lines of every sort, duplicates, limits, "*"
// paths, required and optional entries, precision and --strict; a round
// trip over generated records; one map from many threads.
#include "record_engine.h"
#include "widths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvtest::compile_fields;
using qvtest::CompiledMap;
using qvtest::Finding;
using qvtest::options_of;
using qvtest::Result;
using qvtest::run_record;

// Short names for the three modes that the tests pass to options_of. FailuresAreReturnCodes also
// passes 0, which is none of the three, and expects QVJSON_RECORD_EINVAL.
constexpr int encode = QVJSON_RECORD_ENCODE;
constexpr int decode = QVJSON_RECORD_DECODE;
constexpr int validate = QVJSON_RECORD_VALIDATE;

// Names a mode for the trace of a failed case. Anything that is neither encode nor decode reads as
// "validate", so a fourth mode would need its own branch here or its failures would carry the
// wrong word.
const char *mode_name(int mode)
{
    return mode == encode ? "encode" : mode == decode ? "decode" : "validate";
}

// Compiles a map that the test needs, and reports the compiler's own message if it is refused.
// gtest's ASSERT macros work only in functions that return void, so this one uses EXPECT and still
// returns the map, null or not. Callers that would go on to use a null map check it again with an
// ASSERT of their own.
CompiledMap must_compile(const std::vector<std::string> &fields, const std::string &map_text = {})
{
    CompiledMap compiled = compile_fields(fields, map_text);
    EXPECT_NE(compiled.map, nullptr) << compiled.error.message;
    return compiled;
}

/* ---- The field map ------------------------------------------------------- */

struct MapCase {
    // PATH=KIND arguments in the order given. Sources are numbered from 0, and a map text, where
    // there is one, takes number 0 and moves the fields up by one: "b=time" beside a text that
    // names "/b" is source 1.
    std::vector<std::string> fields;
    // JSON text of a map; left empty where the case has fields alone.
    std::string map_text;
    int code;             // QVJSON_MAP_*
    // For a conflict this is the later of the two sources: {"a=job_state", "a=time"} is refused at
    // 1, not at 0.
    std::size_t source;   // of the refusal
    // Left empty where the wording is not pinned down; the test then asks only that there is some
    // message.
    std::string message;  // the whole message
};

// Each refusal is checked by its code, by the source it blames and, mostly, by its exact words, so
// a change of wording in the compiler has to be made here as well.
TEST(RecordMap, RefusesWhatIsNoMapWithItsReason)
{
    const MapCase cases[] = {
        {{"job_state"}, {}, QVJSON_MAP_BAD_FIELD, 0, "PATH=KIND expected"},
        {{"=job_state"},
         {},
         QVJSON_MAP_BAD_PATH,
         0,
         "PATH \"\" is empty: it would name the whole record"},
        {{"/a~2=job_state"},
         {},
         QVJSON_MAP_BAD_PATH,
         0,
         "PATH \"/a~2\" has a ~ that is neither ~0 nor ~1"},
        {{"/a~=job_state"},
         {},
         QVJSON_MAP_BAD_PATH,
         0,
         "PATH \"/a~\" has a ~ that is neither ~0 nor ~1"},
        {{"a=job_state", "a=time"}, {}, QVJSON_MAP_TWICE, 1, "PATH \"a\" is given twice"},
        {{"a=job_state", "/a=time"}, {}, QVJSON_MAP_TWICE, 1, "PATH \"/a\" is given twice"},
        {{"/jobs/*/state=job_state", "/jobs/0/state=job_state"},
         {},
         QVJSON_MAP_MAY_MEET,
         1,
         "PATH \"/jobs/0/state\" may reach the member that PATH \"/jobs/*/state\" names"},
        {{"/j/0/*=time", "/j/*/7=time"},
         {},
         QVJSON_MAP_MAY_MEET,
         1,
         "PATH \"/j/*/7\" may reach the member that PATH \"/j/0/*\" names"},
        {{"a=job_stat"}, {}, QVJSON_MAP_BAD_KIND, 0, ""},
        {{"a=time!!x"}, {}, QVJSON_MAP_BAD_KIND, 0, ""},
        {{}, "[1]", QVJSON_MAP_BAD_TEXT, 0, "not one JSON object of PATH: KIND"},
        {{},
         "{\"a\": 5}",
         QVJSON_MAP_BAD_TEXT,
         0,
         "the KIND of \"a\" is neither a string nor an object {\"kind\": KIND, \"require\": BOOL, "
         "\"optional\": BOOL}"},
        {{},
         "{\"a\": {\"kind\": \"time\", \"requires\": true}}",
         QVJSON_MAP_BAD_TEXT,
         0,
         "the member \"requires\" of \"a\" is none of \"kind\" (a string), \"require\" and "
         "\"optional\" "
         "(true or false)"},
        {{}, "{\"a\": {\"require\": true}}", QVJSON_MAP_BAD_TEXT, 0, ""},
        {{},
         "{\"a\": \"time\", \"\\u0061\": \"time\"}",
         QVJSON_MAP_TWICE,
         0,
         "PATH \"a\" is given twice"},
        {{},
         "{\"a\": \"time\",\n \"b\": tru}",
         QVJSON_MAP_BAD_TEXT,
         0,
         "not JSON: line 2, column 7: a word that is not true, false or null"},
        {{},
         "{\"a\": \"\x1b\"}",
         QVJSON_MAP_BAD_TEXT,
         0,
         "not JSON: line 1, column 8: a control character in a string, \"\\x1b\""},
        {{}, "{\"a\": \"ti\\u0000me\"}", QVJSON_MAP_BAD_KIND, 0, ""},
        {{"b=time"},
         "{\"a\": \"time\"",
         QVJSON_MAP_BAD_TEXT,
         0,
         "not JSON: line 1, column 13: the text ends inside the map"},
        {{"b=time"}, "{\"/b\": \"time\"}", QVJSON_MAP_TWICE, 1, "PATH \"b\" is given twice"},
        {{[] {
             // A PATH of 513 tokens, one more than a map takes. TheDeepestPath compiles and walks
             // one of 512, so the two tests hold the limit from both sides and must be changed
             // together.
             std::string deep;
             for (int i = 0; i < 513; ++i)
                 deep += "/a";
             return deep + "=time";
         }()},
         {},
         QVJSON_MAP_BAD_PATH,
         0,
         ""},
    };
    for (const MapCase &c : cases) {
        const CompiledMap compiled = compile_fields(c.fields, c.map_text);
        // The text and the last field identify the case in a failure. The test for an empty vector
        // has to come first, as back() on one is undefined.
        SCOPED_TRACE(c.map_text + (c.fields.empty() ? "" : " " + c.fields.back()));
        EXPECT_EQ(compiled.map, nullptr);
        EXPECT_EQ(compiled.error.code, c.code) << compiled.error.message;
        EXPECT_EQ(compiled.error.source, c.source);
        // The exact words are compared where the case gives them; the check after this one applies
        // to the other cases too, so a refusal without a reason fails.
        if (!c.message.empty()) {
            EXPECT_EQ(std::string(compiled.error.message), c.message);
        }
        EXPECT_NE(std::string(compiled.error.message), "");
    }
    // A KIND that is not one lists the kinds.
    const CompiledMap unknown = compile_fields({"a=job_stat"});
    // Only the start of the list and its end are compared, so a kind added between policy_type and
    // status does not break the test, while one added at either end does.
    EXPECT_NE(
        std::string(unknown.error.message).find("unknown KIND \"job_stat\" (a kind: policy_type, "),
        std::string::npos);
    EXPECT_NE(std::string(unknown.error.message).find("; time; status)"), std::string::npos);
    // The other source of a conflict.
    const CompiledMap meet = compile_fields({"x=time", "/jobs/*/s=time", "/jobs/3/s=time"});
    // Here "x=time" is source 0 and has no part in the conflict. The refusal comes at source 2,
    // and error.other must point back to source 1, the "*" path it collides with, not simply to
    // the first entry.
    EXPECT_EQ(meet.error.other, 1U);
}

// Reads a compiled map back entry by entry: the path as it was spelt, its tokens with the escapes
// undone, the kind without its marks, and the marks as flags.
TEST(RecordMap, TakesMarksTokensAndTheForms)
{
    // The text starts with a UTF-8 byte order mark, which a map may have; a record that starts
    // with one is a bad line, as WrittenAsItWasWithOneFinding shows. Marks can be written after
    // the kind ("job_state!") or as the members "require" and "optional" of an object, and both
    // end up in the same flags.
    const std::string map_text =
        "\xEF\xBB\xBF{\"job/state\": \"job_state!\", \"/t~1x/~0\": {\"kind\": \"time\", "
        "\"require\": true, \"optional\": true}, \"s\": {\"kind\": \"status\"}}";
    // "/a=b=time!?" is split at its last "=", which leaves the PATH "/a=b" and the kind "time"
    // with both marks. A split at the first one would take "b=time!?" for the kind.
    const CompiledMap compiled =
        must_compile({"/jobs/*/state=job_state?", "/a=b=time!?"}, map_text);
    ASSERT_NE(compiled.map, nullptr);
    ASSERT_EQ(qvjson_map_size(compiled.map.get()), 5U);
    // What each entry must read back as. Entries of the text come first, all with source 0, and
    // the two fields follow as sources 1 and 2.
    struct Expected {
        const char *path;
        const char *kind;
        unsigned flags;
        std::size_t source;
        // Set for "job/state" alone. Without a leading slash it is one member name that contains a
        // slash, which is easily mistaken for a pointer, so the entry carries a warning but still
        // compiles.
        bool warned;
        // The PATH after splitting and unescaping: "/t~1x/~0" gives "t/x" and "~". The split has
        // to come before ~1 is undone, or the slash inside "t/x" would cut the token in two.
        std::vector<std::string> tokens;
    } expected[] = {
        {"job/state", "job_state", QVJSON_FIELD_REQUIRE, 0, true, {"job/state"}},
        {"/t~1x/~0", "time", QVJSON_FIELD_REQUIRE | QVJSON_FIELD_OPTIONAL, 0, false, {"t/x", "~"}},
        {"s", "status", 0, 0, false, {"s"}},
        {"/jobs/*/state", "job_state", QVJSON_FIELD_OPTIONAL, 1, false, {"jobs", "*", "state"}},
        {"/a=b", "time", QVJSON_FIELD_REQUIRE | QVJSON_FIELD_OPTIONAL, 2, false, {"a=b"}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        qvjson_map_entry_info info{};
        ASSERT_EQ(qvjson_map_entry(compiled.map.get(), i, &info), 0);
        // Paths and tokens come with a length, so the strings are built from both and do not rely
        // on a terminating NUL.
        EXPECT_EQ(std::string(info.path, info.path_length), expected[i].path);
        EXPECT_STREQ(info.kind, expected[i].kind);
        EXPECT_EQ(info.flags, expected[i].flags) << expected[i].path;
        EXPECT_EQ(info.source, expected[i].source);
        EXPECT_EQ(info.warning != nullptr, expected[i].warned) << expected[i].path;
        ASSERT_EQ(info.token_count, expected[i].tokens.size());
        for (std::size_t t = 0; t < info.token_count; ++t) {
            const char *text = nullptr;
            std::size_t length = 0;
            ASSERT_EQ(qvjson_map_token(compiled.map.get(), i, t, &text, &length), 0);
            EXPECT_EQ(std::string(text, length), expected[i].tokens[t]);
        }
        const char *text = nullptr;
        std::size_t length = 0;
        // An index one past the last token is refused with -1, which lets a caller walk the tokens
        // without knowing their count.
        EXPECT_EQ(qvjson_map_token(compiled.map.get(), i, info.token_count, &text, &length), -1);
    }
    qvjson_map_entry_info info{};
    EXPECT_EQ(qvjson_map_entry(compiled.map.get(), 5, &info), -1);
    // Entry 0 is read again for its warning, which must spell out the pointer that the user may
    // have meant.
    qvjson_map_entry(compiled.map.get(), 0, &info);
    EXPECT_NE(std::string(info.warning).find("for the JSON Pointer write \"/job/state\""),
              std::string::npos)
        << info.warning;
}

// Sources handed to the compiler directly, without the helper: a path and a kind with explicit
// lengths, a source type that does not exist, and null arguments.
TEST(RecordMap, PairsWithLengthsAndNulBytes)
{
    // The length is needed here: built from the literal alone, the string would stop at the NUL
    // and be the valid path "a". The refusal shows the byte as \x00, so the message itself remains
    // a plain C string.
    const std::string path("a\0b", 3);
    const qvjson_map_source pair = {QVJSON_SOURCE_PAIR, path.data(), path.size(), "time", 4, 0};
    qvjson_map_error error{};
    EXPECT_EQ(qvjson_map_compile(&pair, 1, &error), nullptr);
    EXPECT_EQ(error.code, QVJSON_MAP_BAD_PATH);
    EXPECT_EQ(std::string(error.message), "PATH \"a\\x00b\" holds a NUL byte");
    const qvjson_map_source bad_type = {7, "a", 1, nullptr, 0, 0};
    EXPECT_EQ(qvjson_map_compile(&bad_type, 1, &error), nullptr);
    EXPECT_EQ(error.code, QVJSON_MAP_EINVAL);
    // One source is announced but the pointer is null, so the call is refused; the error pointer
    // is null as well, which a caller may pass if it does not want the reason. A null pointer with
    // a count of zero, by contrast, compiles to an empty map.
    EXPECT_EQ(qvjson_map_compile(nullptr, 1, nullptr), nullptr);
    // An empty map converts nothing.
    qvtest::MapPtr empty(qvjson_map_compile(nullptr, 0, &error));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(run_record(empty.get(), options_of(encode), "{\"a\": 1}").out, "{\"a\": 1}");
}

// A map of many PATHs compiles in time near-linear in their number: 40,000
// of them here, which a check of each pair would take minutes over.
TEST(RecordMap, ManyPathsAndTheirConflict)
{
    // Builds {"/jobs/0/state":"job_state","/jobs/1/state":"job_state",...} and leaves the closing
    // brace off; both compilations below add it. The comma goes in front of each entry but the
    // first.
    std::string map_text = "{";
    for (int i = 0; i < 40000; ++i) {
        map_text += (i == 0 ? "\"" : ",\"") + std::string("/jobs/") + std::to_string(i) +
                    "/state\":\"job_state\"";
    }
    const CompiledMap many = must_compile({"/jobs/*/type=job_type"}, map_text + "}");
    ASSERT_NE(many.map, nullptr);
    EXPECT_EQ(qvjson_map_size(many.map.get()), 40001U);
    const Result result = run_record(many.map.get(), options_of(encode),
                                     "{\"jobs\":[{\"state\":1,\"type\":0},{\"state\":3}]}");
    EXPECT_EQ(result.out,
              "{\"jobs\":[{\"state\":\"Active\",\"type\":\"Backup\"},{\"state\":\"Done\"}]}");
    // With "state" in place of "type" the "*" path can reach the same member as the numbered ones,
    // and the whole map is refused. This conflict too has to be found without comparing each pair.
    const CompiledMap conflict = compile_fields({"/jobs/*/state=job_state"}, map_text + "}");
    EXPECT_EQ(conflict.error.code, QVJSON_MAP_MAY_MEET);
}

/* ---- Conversions ------------------------------------------------------------ */

// The case as wide says where this build's time_t holds seconds; where it
// has 32 bits and does not, as narrow says: the engine refuses the time.
template <typename Case>
Case where_time_t_holds(std::int64_t seconds, const Case &wide, const Case &narrow)
{
    // Both cases are built before the call and one is copied out. Callers have to name Case, since
    // a type cannot be deduced from a braced list.
    return qvtest::time_t_holds(seconds) ? wide : narrow;
}

// One line in and the exact line expected out. The test also requires the code OK and no finding,
// not even a warning, so a conversion that warns belongs in the FindingCase table.
struct ConversionCase {
    int mode;
    std::vector<std::string> fields;
    std::string in;
    std::string out;
};

// Only the value's own bytes may change. Blanks around a colon, 1E+22, -0, an escaped slash and a
// number too large for a double must come through untouched, which rules out an engine that parses
// the record and prints it again.
TEST(RecordConversion, NamedMembersOnlyAndEveryOtherByteKept)
{
    // 1370088000.0999999 gives ".1" with no warning: at that size neighbouring doubles lie 2^-22 s
    // (about 0.00000024) apart, and this text and 1370088000.1 round to the same one. Before 1970
    // a fraction still counts forward from its second: 23:59:59.5 is second -1 plus 0.5, so -0.5.
    // Status messages have no way back to a number, so decode leaves them alone. "*" stands for
    // each element of an array, but in an object it is just the member named "*".
    const ConversionCase cases[] = {
        // Numbers, blanks and escapes of members the map does not name.
        {encode,
         {"job_state=job_state"},
         "{ \"ratio\" : 0.918 ,\"e\":1e2,\"f\":1592048112.0,\"z\":-0,\"g\":1E+22,\"job_state\":1}",
         "{ \"ratio\" : 0.918 "
         ",\"e\":1e2,\"f\":1592048112.0,\"z\":-0,\"g\":1E+22,\"job_state\":\"Active\"}"},
        {encode,
         {"job_state=job_state"},
         "{\"big\":18446744073709551615,\"huge\":1e400,\"s\":\"\\u00e9\\/\",\"job_state\" :\t3 }",
         "{\"big\":18446744073709551615,\"huge\":1e400,\"s\":\"\\u00e9\\/\",\"job_state\" "
         ":\t\"Done\" }"},
        {decode,
         {"job_state=job_state"},
         "  {\"n\":[1,2.50],\"job_state\":\"Done\"}  ",
         "  {\"n\":[1,2.50],\"job_state\":3}  "},
        // Key spelt with an escape reaches the member.
        {decode,
         {"job_state=job_state"},
         "{\"job\\u005fstate\":\"Active\"}",
         "{\"job\\u005fstate\":1}"},
        // Kinds both ways, unknown forms and reserved codes.
        {encode,
         {"a=job_type", "b=job_state", "c=retry_reason"},
         "{\"a\":99,\"b\":-4,\"c\":-1}",
         "{\"a\":\"UnknownValue 99\",\"b\":\"Deleted\",\"c\":\"Clear\"}"},
        {decode,
         {"a=job_type", "b=job_state"},
         "{\"a\":\"UnknownValue 99\",\"b\":\"Deleted\"}",
         "{\"a\":99,\"b\":-4}"},
        // Times: fewest digits, shortest real.
        {encode, {"t=time"}, "{\"t\":1370088000.25}", "{\"t\":\"2013-06-01 12:00:00.25 UTC\"}"},
        {encode, {"t=time"}, "{\"t\":1370088000}", "{\"t\":\"2013-06-01 12:00:00 UTC\"}"},
        {encode, {"t=time"}, "{\"t\":1370088000.0999999}", "{\"t\":\"2013-06-01 12:00:00.1 UTC\"}"},
        {encode, {"t=time"}, "{\"t\":1.37008800025e9}", "{\"t\":\"2013-06-01 12:00:00.25 UTC\"}"},
        {encode, {"t=time"}, "{\"t\":-0.5}", "{\"t\":\"1969-12-31 23:59:59.5 UTC\"}"},
        {decode, {"t=time"}, "{\"t\":\"2013-06-01 12:00:00.1 UTC\"}", "{\"t\":1370088000.1}"},
        {decode, {"t=time"}, "{\"t\":\"2013-06-01 12:00:00.250 UTC\"}", "{\"t\":1370088000.25}"},
        {decode, {"t=time"}, "{\"t\":\"2013-06-01 12:00:00 UTC\"}", "{\"t\":1370088000}"},
        {decode, {"t=time"}, "{\"t\":\"1970-01-01 00:00:00.000001 UTC\"}", "{\"t\":1e-06}"},
        {decode, {"t=time"}, "{\"t\":\"1969-12-31 23:59:59.5 UTC\"}", "{\"t\":-0.5}"},
        // Past -2^33 s where time_t holds it; a 32-bit one refuses that
        // time, and its least second but one, with a fraction, is taken.
        where_time_t_holds<ConversionCase>(
            -8589934592,
            {decode, {"t=time"}, "{\"t\":\"1697-10-17 11:03:28.5 UTC\"}", "{\"t\":-8589934591.5}"},
            {decode, {"t=time"}, "{\"t\":\"1901-12-13 20:45:52.5 UTC\"}", "{\"t\":-2147483647.5}"}),
        // Status: one way.
        {encode, {"s=status"}, "{\"s\":0}", "{\"s\":\"the requested operation succeeded\"}"},
        {decode,
         {"s=status"},
         "{\"s\":\"the requested operation succeeded\"}",
         "{\"s\":\"the requested operation succeeded\"}"},
        // Pointers, "*" over arrays, "*" as a name in objects, indices.
        {encode,
         {"/jobs/*/state=job_state"},
         "{\"jobs\":[{\"state\":1},{\"x\":2},{\"state\":3}]}",
         "{\"jobs\":[{\"state\":\"Active\"},{\"x\":2},{\"state\":\"Done\"}]}"},
        {encode,
         {"/o/*=job_state"},
         "{\"o\":{\"*\":1,\"a\":2}}",
         "{\"o\":{\"*\":\"Active\",\"a\":2}}"},
        {encode,
         {"/a/1=job_state", "/a/*/x=job_type"},
         "{\"a\":[{\"x\":0},1,{\"x\":0}]}",
         "{\"a\":[{\"x\":\"Backup\"},\"Active\",{\"x\":\"Backup\"}]}"},
        {encode, {"/a/0=job_state"}, "{\"a\":{\"0\":1}}", "{\"a\":{\"0\":\"Active\"}}"},
        {encode, {"/a~1b/c~0=job_state"}, "{\"a/b\":{\"c~\":1}}", "{\"a/b\":{\"c~\":\"Active\"}}"},
        {encode,
         {"a/b=job_state"},
         "{\"a/b\":1,\"a\":{\"b\":1}}",
         "{\"a/b\":\"Active\",\"a\":{\"b\":1}}"},
        // Absent and null are left as they are.
        {encode, {"x=job_state"}, "{\"x\":null}", "{\"x\":null}"},
        {encode, {"/x/y=job_state"}, "{\"x\":5}", "{\"x\":5}"},
        // A blank line is written as it is.
        {encode, {"x=job_state"}, " \t", " \t"},
        {encode, {"x=job_state"}, "", ""},
    };
    for (const ConversionCase &c : cases) {
        const CompiledMap compiled = must_compile(c.fields);
        ASSERT_NE(compiled.map, nullptr);
        const Result result = run_record(compiled.map.get(), options_of(c.mode), c.in);
        SCOPED_TRACE(std::string(mode_name(c.mode)) + " " + c.in);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.code, QVJSON_RECORD_OK);
        // placeholder
        for (const Finding &f : result.findings)
            ADD_FAILURE() << f.category << " " << f.pointer << ": " << f.message;
    }
}

// Precision is a fixed number of digits: 3 pads .25 to .250, and 0 drops the fraction. Timestamps
// hold microseconds, so 9 gives six digits and no more. Respelling applies to the whole record,
// not just to named members: the blank after the comma goes, and 0.1 becomes 0.10000000000000001,
// its 17-digit form.
TEST(RecordConversion, PrecisionAndRespelling)
{
    const CompiledMap compiled = must_compile({"t=time"});
    const std::string line = "{\"t\":1370088000.25, \"r\":0.1}";
    const struct {
        unsigned flags;
        std::size_t precision;
        std::string out;
    } cases[] = {
        {QVJSON_RECORD_PRECISION, 3, "{\"t\":\"2013-06-01 12:00:00.250 UTC\", \"r\":0.1}"},
        {QVJSON_RECORD_PRECISION, 0, "{\"t\":\"2013-06-01 12:00:00 UTC\", \"r\":0.1}"},
        {QVJSON_RECORD_PRECISION, 9, "{\"t\":\"2013-06-01 12:00:00.250000 UTC\", \"r\":0.1}"},
        {QVJSON_RECORD_RESPELL, 0,
         "{\"t\":\"2013-06-01 12:00:00.25 UTC\",\"r\":0.10000000000000001}"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            run_record(compiled.map.get(), options_of(encode, c.flags, c.precision), line).out,
            c.out);
    }
    // Respelling leaves a record jansson does not take as it is.
    EXPECT_EQ(
        run_record(compiled.map.get(), options_of(encode, QVJSON_RECORD_RESPELL), "{\"b\":1e400}")
            .out,
        "{\"b\":1e400}");
}

/* ---- Findings ------------------------------------------------------------- */

struct FindingCase {
    int mode;
    // One PATH=KIND with its marks; the case gets a map of this single entry, so the one finding
    // can only come from it.
    std::string field;
    unsigned flags;
    std::string in;
    std::string category;
    // A warning leaves the code at OK and the value is still converted; QVJSON_RECORD_STRICT turns
    // the same category into a refusal, and the message then ends in "(refused with --strict)".
    bool warning;
    // The place in this record, with real indices in place of "*": "/jobs/1/s" for the second
    // element. Where the array itself is absent there is no index to give, and the pointer is cut
    // before the "*", as in "/jobs".
    std::string pointer;
    std::string message;  // the whole message
    // JSON text of the replacement: what a warning wrote in encode and decode, or what the writers
    // would have written in validate. Empty stands for a finding that offers none, which the test
    // checks against has_written.
    std::string written;  // where the finding gives one
    // Compared with the line as a whole, so another member may be the one that changed: in
    // {"jobs":[{"s":1},{}]} element 0 converts while the finding is about element 1. Validate
    // writes no record, so the test passes over this field there.
    bool converted;       // the member changed
};

TEST(RecordFinding, EachCategoryWithItsWords)
{
    // Low bits: 4294967297 is 2^32 + 1, whose low 32 bits read 1, while a number clamped to 2^63 -
    // 1 has 32 low bits set and reads -1. Carrying over: 30 February 2013 is two days past the
    // 28th, so 2 March, and day 0 of June is 31 May. Fractions end at 2^33 s because doubles
    // beyond it lie 2^-19 s apart, nearly two microseconds; just below it the step is 2^-20 s, a
    // little under one. A code must be spelt as an integer, so 1.0 is refused.
    const FindingCase cases[] = {
        {encode, "a=job_state", 0, "{\"a\":\"Actve\"}", "not-a-code", false, "/a",
         "\"Actve\" is not a code (an integer within int)", "", false},
        {encode, "a=job_state", 0, "{\"a\":1.0}", "not-a-code", false, "/a",
         "1.0 is not a code (an integer within int)", "", false},
        {encode, "a=job_state", 0, "{\"a\":{\"b\":1}}", "not-a-code", false, "/a",
         "an object is not a code (an integer within int)", "", false},
        {encode, "a=job_state", 0, "{\"a\":2147483648}", "out-of-range", false, "/a",
         "2147483648 is outside the range of int (-2147483648 to 2147483647)", "", false},
        {encode, "a=status", 0, "{\"a\":-99999999999999999999}", "out-of-range", false, "/a",
         "-99999999999999999999 is outside the range of int (-2147483648 to 2147483647)", "",
         false},
        {encode, "t=time", 0, "{\"t\":\"x\"}", "not-a-time", false, "/t",
         "\"x\" is not a time in seconds (a JSON number)", "", false},
        {encode, "t=time", 0, "{\"t\":99999999999999999999}", "out-of-range", false, "/t",
         "99999999999999999999 is outside the range of time_t", "", false},
        {encode, "t=time", 0, "{\"t\":1e400}", "out-of-range", false, "/t",
         "1e400 is outside the range of time_t", "", false},
        where_time_t_holds<FindingCase>(
            8589934592,
            {encode, "t=time", 0, "{\"t\":8589934592.5}", "out-of-range", false, "/t",
             "8589934592.5 has a fraction, and beyond 8589934592 s (2^33) a JSON "
             "real cannot tell one "
             "microsecond from the next",
             "", false},
            {encode, "t=time", 0, "{\"t\":8589934592.5}", "out-of-range", false, "/t",
             "8589934592.5 is outside the range of time_t", "", false}),
        {encode, "t=time", 0, "{\"t\":1370088000.1234567}", "inexact-real", true, "/t",
         "1370088000.1234567 is not a whole number of microseconds; it is taken as "
         "1370088000.123457",
         "\"2013-06-01 12:00:00.123457 UTC\"", true},
        {encode, "t=time", QVJSON_RECORD_STRICT, "{\"t\":1370088000.1234567}", "inexact-real",
         false, "/t",
         "1370088000.1234567 is not a whole number of microseconds; it is taken as "
         "1370088000.123457 "
         "(refused with --strict)",
         "", false},
        where_time_t_holds<FindingCase>(
            253402300800,
            {encode, "t=time", 0, "{\"t\":253402300800}", "year-unreadable", true, "/t",
             "253402300800 gives 10000-01-01 00:00:00 UTC, which does not read "
             "back: the reader takes "
             "the "
             "years -999 to 9999",
             "\"10000-01-01 00:00:00 UTC\"", true},
            {encode, "t=time", 0, "{\"t\":253402300800}", "out-of-range", false, "/t",
             "253402300800 is outside the range of time_t", "", false}),
        where_time_t_holds<FindingCase>(
            67768036191676800,
            {encode, "t=time", 0, "{\"t\":67768036191676800}", "out-of-range", false, "/t",
             "67768036191676800 has no timestamp text: its year lies outside the calendar's range "
             "(-2147481748 to 2147483647)",
             "", false},
            {encode, "t=time", 0, "{\"t\":67768036191676800}", "out-of-range", false, "/t",
             "67768036191676800 is outside the range of time_t", "", false}),
        {decode, "a=job_state", 0, "{\"a\":1}", "not-a-string", false, "/a", "1 is not a string",
         "", false},
        {decode, "a=job_state", 0, "{\"a\":\"Actve\"}", "not-a-name", false, "/a",
         "\"Actve\" is not a name of job_state", "", false},
        {decode, "a=job_state", 0, "{\"a\":\"UnknownValue x\"}", "not-a-name", false, "/a",
         "\"UnknownValue x\" is not an unknown-value form (\"UnknownValue <code>\") of job_state",
         "", false},
        {decode, "a=job_state", 0, "{\"a\":\"Active\\u0000\"}", "not-a-name", false, "/a",
         "\"Active\\x00\" holds a NUL character (\\u0000), where the library's texts end", "",
         false},
        {decode, "a=job_state", 0, "{\"a\":\"UnknownValue 4294967297\"}", "low-bits", true, "/a",
         "\"UnknownValue 4294967297\": the number lies outside int; the library keeps the low 32 "
         "bits of "
         "4294967297, and reads 1",
         "1", true},
        {decode, "a=job_state", 0, "{\"a\":\"UnknownValue 99999999999999999999\"}", "low-bits",
         true, "/a",
         "\"UnknownValue 99999999999999999999\": the number lies outside int; the library keeps "
         "the low 32 "
         "bits of 9223372036854775807 (the number as strtol clamps it to long), and reads -1",
         "-1", true},
        {decode, "t=time", 0, "{\"t\":\"2013-06-01\"}", "not-a-time", false, "/t",
         "\"2013-06-01\" is not a timestamp text (YYYY-MM-DD HH:MM:SS[.FRACTION] UTC, such as "
         "\"2013-06-01 12:00:00.250 UTC\")",
         "", false},
        {decode, "t=time", 0, "{\"t\":\"2013-02-30 00:00:00 UTC\"}", "carried-over", true, "/t",
         "\"2013-02-30 00:00:00 UTC\" says 2013-02-30 00:00:00, where the day 30 lies outside "
         "February 2013 "
         "(1 to 28); the reader carries it over into 2013-03-02 00:00:00 UTC",
         "1362182400", true},
        {decode, "t=time", 0, "{\"t\":\"2013-06-00 00:00:00 UTC\"}", "carried-over", true, "/t",
         "\"2013-06-00 00:00:00 UTC\" says 2013-06-00 00:00:00, where the day 0 lies outside June "
         "2013 "
         "(1 to 30); the reader carries it over into 2013-05-31 00:00:00 UTC",
         "1369958400", true},
        {decode, "t=time", 0, "{\"t\":\"2013-06-01 12:00:60 UTC\"}", "carried-over", true, "/t",
         "\"2013-06-01 12:00:60 UTC\" says 2013-06-01 12:00:60, where the second 60 lies outside 0 "
         "to 59 "
         "(the calendar has no leap seconds); the reader carries it over into 2013-06-01 12:01:00 "
         "UTC",
         "1370088060", true},
        {decode, "t=time", QVJSON_RECORD_STRICT, "{\"t\":\"2013-13-01 00:00:00 UTC\"}",
         "carried-over", false, "/t",
         "\"2013-13-01 00:00:00 UTC\" says 2013-13-01 00:00:00, where the month 13 lies outside 1 "
         "to 12; the "
         "reader carries it over into 2014-01-01 00:00:00 UTC (refused with --strict)",
         "", false},
        where_time_t_holds<FindingCase>(
            253402300799,
            {decode, "t=time", 0, "{\"t\":\"9999-12-31 23:59:59.5 UTC\"}", "out-of-range", false,
             "/t",
             "\"9999-12-31 23:59:59.5 UTC\" has a fraction, and beyond 8589934592 s (2^33) a JSON "
             "real "
             "cannot "
             "tell one microsecond from the next",
             "", false},
            {decode, "t=time", 0, "{\"t\":\"9999-12-31 23:59:59.5 UTC\"}", "out-of-range", false,
             "/t",
             "\"9999-12-31 23:59:59.5 UTC\" is a time beyond this machine's time_t of 32 bits "
             "(1901-12-13 20:45:52 to 2038-01-19 03:14:07 UTC)",
             "", false}),
        {validate, "a=job_state", 0, "{\"a\":\"UnknownValue 1\"}", "not-canonical", false, "/a",
         "\"UnknownValue 1\" is not as the writers write it: they write job_state 1 as \"Active\"",
         "\"Active\"", false},
        {validate, "a=job_state", 0, "{\"a\":\"Actve\"}", "not-a-name", false, "/a",
         "\"Actve\" is not a name of job_state", "", false},
        {validate, "t=time", 0, "{\"t\":\"2013-6-1 12:0:0 UTC\"}", "not-canonical", false, "/t",
         "\"2013-6-1 12:0:0 UTC\" is not as the writers write it: they write the time as "
         "\"2013-06-01 "
         "12:00:00 UTC\"",
         "\"2013-06-01 12:00:00 UTC\"", false},
        {validate, "t=time", 0, "{\"t\":\"2013-02-29 00:00:00 UTC\"}", "not-canonical", false, "/t",
         "\"2013-02-29 00:00:00 UTC\" is not as the writers write it: they write the time as "
         "\"2013-03-01 "
         "00:00:00 UTC\"",
         "\"2013-03-01 00:00:00 UTC\"", false},
        {validate, "s=status", 0, "{\"s\":\"no such\"}", "not-a-status", false, "/s",
         "\"no such\" is neither a status message nor an unknown-value form", "", false},
        {validate, "s=status", 0, "{\"s\":\"UnknownValue 0\"}", "not-canonical", false, "/s",
         "\"UnknownValue 0\" is not as the writers write it: they write status 0 as \"the "
         "requested operation "
         "succeeded\"",
         "\"the requested operation succeeded\"", false},
        {validate, "s=status", 0, "{\"s\":7}", "not-a-string", false, "/s", "7 is not a string", "",
         false},
        {encode, "a=job_state", QVJSON_RECORD_REQUIRE, "{\"a\":null}", "null", false, "/a", "null",
         "", false},
        {encode, "a=job_state!", 0, "{\"b\":1}", "absent", false, "/a", "absent", "", false},
        {encode, "/jobs/*/s=job_state!", 0, "{\"jobs\":[{\"s\":1},{}]}", "absent", false,
         "/jobs/1/s", "absent", "", true},
        {encode, "/jobs/*/s=job_state!", 0, "{\"job\":[]}", "absent", false, "/jobs", "absent", "",
         false},
        {encode, "/jobs/*/a/*/r=retry_reason!", 0, "{\"jobs\":[{\"s\":1}]}", "absent", false,
         "/jobs/0/a", "absent", "", false},
        {encode, "/jobs/2/s=job_state!", 0, "{\"jobs\":[1]}", "absent", false, "/jobs/2/s",
         "absent", "", false},
        {encode, "/x/y=job_state!", 0, "{\"x\":\"str\"}", "absent", false, "/x/y", "absent", "",
         false},
        {encode, "a=job_state", 0, "{\"a\":1,\"a\":2}", "duplicate", false, "/a",
         "the member name \"a\" is given more than once in its object: the record is written as it "
         "was",
         "", false},
    };
    for (const FindingCase &c : cases) {
        const CompiledMap compiled = must_compile({c.field});
        ASSERT_NE(compiled.map, nullptr);
        const Result result = run_record(compiled.map.get(), options_of(c.mode, c.flags), c.in);
        SCOPED_TRACE(std::string(mode_name(c.mode)) + " " + c.field + " " + c.in);
        // The message is built only when the count is not 1, so a list that is not empty then has
        // at least two entries, and findings[1] is the first one too many.
        ASSERT_EQ(result.findings.size(), 1U)
            << (result.findings.empty() ? "" : result.findings[1].message);
        const Finding &f = result.findings[0];
        EXPECT_EQ(f.category, c.category);
        EXPECT_EQ(f.warning, c.warning);
        EXPECT_EQ(f.pointer, c.pointer);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.has_written, !c.written.empty());
        EXPECT_EQ(f.written, c.written);
        EXPECT_EQ(f.pointer.find('*'), std::string::npos);
        if (c.mode != validate) {
            EXPECT_EQ(result.out != c.in, c.converted) << result.out;
        }
        // Three outcomes: a duplicate makes the line bad although it is valid JSON, a warning
        // leaves it OK, and the rest give FINDINGS. A duplicate still counts in stats.findings,
        // unlike the bad lines further down, which count in stats.bad_lines instead.
        const int expected = c.category == "duplicate" ? QVJSON_RECORD_BAD
                             : c.warning               ? QVJSON_RECORD_OK
                                                       : QVJSON_RECORD_FINDINGS;
        EXPECT_EQ(result.code, expected);
        EXPECT_EQ(result.stats.warnings, c.warning ? 1U : 0U);
        EXPECT_EQ(result.stats.findings, c.warning ? 0U : 1U);
    }
}

// Findings come in the order of the record, not of the map: "/z" is entry 0 but is reported last,
// because its member stands last in the line.
TEST(RecordFinding, TheValueAsTheLineHoldsItAndTheRecordsOrder)
{
    const CompiledMap compiled = must_compile({"/z=job_state", "/a/*=job_state", "/m=time!"});
    const std::string line = "{\"a\":[\"x\", 1, \"\\u0041\"], \"m\":null, \"z\":\"q\"}";
    const Result result = run_record(compiled.map.get(), options_of(decode), line);
    ASSERT_EQ(result.findings.size(), 5U);
    const char *const pointers[] = {"/a/0", "/a/1", "/a/2", "/m", "/z"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(result.findings[i].pointer, pointers[i]);
    EXPECT_EQ(result.findings[2].value, "\"\\u0041\"");
    EXPECT_EQ(result.findings[2].message, "\"A\" is not a name of job_state");
    EXPECT_EQ(line.substr(result.findings[2].offset, 8), "\"\\u0041\"");
    EXPECT_EQ(result.findings[3].category, "null");
    EXPECT_EQ(result.findings[1].entry, 1U);
    EXPECT_EQ(result.findings[4].entry, 0U);
    // The counts measure different things: four members against five findings, and one failed
    // record however many of its members were refused. As no value converts, the output equals the
    // input.
    EXPECT_EQ(result.stats.members, 4U);
    EXPECT_EQ(result.stats.failed, 1U);
    EXPECT_EQ(result.out, line);
}

// The number of an unknown-value form beyond int, in the low-bits warning,
// against strtol's reading of it.
TEST(RecordFinding, LowBitsAsStrtolReadsTheNumber)
{
    // Each form is run through strtoll as well, and the test works out from that whether a
    // low-bits warning is due and which number it must name. Forms at the edges of int and of 64
    // bits are there with both signs, along with blanks, leading zeros and texts that are no
    // number.
    const CompiledMap compiled = must_compile({"a=job_type"});
    const char *const forms[] = {"4294967297",
                                 " +4294967296",
                                 "-2147483649",
                                 "\\t-9223372036854775808",
                                 "-9223372036854775809",
                                 "99999999999999999999999",
                                 "-99999999999999999999999",
                                 "000000000000000000000000004294967297",
                                 "2147483647",
                                 "-2147483648",
                                 "",
                                 " ",
                                 "+",
                                 "12x"};
    for (const char *const form : forms) {
        const std::string line = std::string("{\"a\":\"UnknownValue ") + form + "\"}";
        const Result result = run_record(compiled.map.get(), options_of(decode), line);
        // The text as the library reads it: the escape of a tab unescaped.
        std::string rest = form;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the form begins with a backslash and a t. JSON turns these two characters into a tab,
        // which strtoll skips as a blank; the backslash itself would stop it.
        if (rest.rfind("\\t", 0) == 0)
            rest = "\t" + rest.substr(2);
        // strtol with a 64-bit long, as the library reads the form on every
        // machine: strtoll where long has 32 bits.
        static_assert(sizeof(long long) * CHAR_BIT == 64);
        char *end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an ERANGE from the
        // form before would otherwise make this one look clamped.
        errno = 0;
        const long long number = std::strtoll(rest.c_str(), &end, 10);
        const bool clamped = errno == ERANGE;
        // The whole text has to be consumed, which leaves out "12x". An empty form also ends at
        // the NUL, but its number is 0 and lies within int. The clamped test is needed for the
        // wording below rather than for the range: a clamped number is beyond int anyway.
        const bool beyond = *end == '\0' && (clamped || number < INT_MIN || number > INT_MAX);
        SCOPED_TRACE(line);
        // Other findings may be right here, as "12x" is no unknown-value form at all; the only
        // thing ruled out is the low-bits warning.
        if (!beyond) {
            for (const Finding &f : result.findings)
                EXPECT_NE(f.category, "low-bits");
            continue;
        }
        ASSERT_EQ(result.findings.size(), 1U);
        EXPECT_EQ(result.findings[0].category, "low-bits");
        // The comma at the end closes the phrase. -9223372036854775808 fits and must have no
        // remark about clamping, while -9223372036854775809 is clamped to that very number and
        // must have one; without the comma the first search would also accept the second wording.
        const std::string said = "the low 32 bits of " + std::to_string(number) +
                                 (clamped ? " (the number as strtol clamps it to long)" : "") + ",";
        EXPECT_NE(result.findings[0].message.find(said), std::string::npos)
            << result.findings[0].message;
    }
}

// A PATH that names a member and one within it: the member is no time,
// and the one within it converts.
TEST(RecordFinding, APathWithinANamedMember)
{
    // The two PATHs do not conflict, since they name different members, though one lies inside the
    // other. The finding's value is the object as it was read, with 1 and not "Active" in it.
    const CompiledMap compiled = must_compile({"/a=time", "/a/b=job_state"});
    const Result result = run_record(compiled.map.get(), options_of(encode), "{\"a\":{\"b\":1}}");
    EXPECT_EQ(result.out, "{\"a\":{\"b\":\"Active\"}}");
    ASSERT_EQ(result.findings.size(), 1U);
    EXPECT_EQ(result.findings[0].message, "an object is not a time in seconds (a JSON number)");
    EXPECT_EQ(result.findings[0].value, "{\"b\":1}");
}

// Absent members below one that is absent: each named by its own pointer,
// cut before a "*" of elements, and named once where the cut pointers are
// one.
TEST(RecordFinding, AbsentBelowAbsent)
{
    // The two "/t" entries differ only after the "*". Where t is no array both are cut to "/t" and
    // must be reported once; where it has elements they stay apart as "/t/0/1/s" and "/t/0/2/s".
    const CompiledMap compiled =
        must_compile({"/a/x=job_state!", "/a/y=job_state!", "/t/*/1/s=job_state!",
                      "/t/*/2/s=job_state!", "/o/*/k=time!"});
    const struct {
        std::string line;
        std::vector<std::string> pointers;
    } cases[] = {
        {"{}", {"/a/x", "/a/y", "/t", "/o"}},
        {"{\"a\":{},\"t\":-1e-400,\"o\":{}}", {"/a/x", "/a/y", "/t", "/o/*/k"}},
        {"{\"a\":5,\"t\":[],\"o\":{\"*\":{\"k\":null}}}", {"/a/x", "/a/y", "/o/*/k"}},
        {"{\"a\":{\"x\":1},\"t\":[[0,{}]],\"o\":[{}]}", {"/a/y", "/t/0/1/s", "/t/0/2/s", "/o/0/k"}},
    };
    for (const auto &c : cases) {
        const Result result = run_record(compiled.map.get(), options_of(encode), c.line);
        std::vector<std::string> pointers;
        for (const Finding &f : result.findings)
            pointers.push_back(f.pointer);
        EXPECT_EQ(pointers, c.pointers) << c.line;
    }
}

// One byte per map entry tells whether the record had a member for it. A null member counts as
// matched, and so does a value of the wrong type, such as the 1 in b: the question is whether the
// PATH reached something, not whether it was valid.
TEST(RecordFinding, MatchedEntriesAndOptional)
{
    const CompiledMap compiled =
        must_compile({"a=job_state", "/b/*=time", "c=status?", "/d/0=job_type"});
    unsigned char matched[4] = {};
    static_cast<void>(
        run_record(compiled.map.get(), options_of(validate), "{\"a\":null,\"b\":[]}", matched));
    EXPECT_EQ(matched[0], 1);
    EXPECT_EQ(matched[1], 0);  // an empty array has no member
    static_cast<void>(run_record(compiled.map.get(), options_of(validate),
                                 "{\"d\":[\"Backup\"],\"b\":[1]}", matched));
    EXPECT_EQ(matched[1], 1);
    EXPECT_EQ(matched[2], 0);
    EXPECT_EQ(matched[3], 1);
    qvjson_map_entry_info info{};
    qvjson_map_entry(compiled.map.get(), 2, &info);
    EXPECT_EQ(info.flags, unsigned{QVJSON_FIELD_OPTIONAL});
    // A bad line is no record: what it reached is not matched.
    unsigned char fresh[4] = {};
    static_cast<void>(
        run_record(compiled.map.get(), options_of(validate), "{\"c\":\"x\",\"a\":", fresh));
    EXPECT_EQ(fresh[2], 0);
    // This object is complete and c was reached, but the 1 after it spoils the line. Matches may
    // therefore be handed to the caller only once the line has been read to its end.
    static_cast<void>(run_record(compiled.map.get(), options_of(validate), "{\"c\":7} 1", fresh));
    EXPECT_EQ(fresh[2], 0);
}

// Numbers run from 1 in the order of this list, so 18 names are followed by a null at 19, and 0
// and negative numbers have none either. A new category goes at the end; put in between, it would
// shift the numbers behind it.
TEST(RecordFinding, CategoryNamesAreStable)
{
    const char *const names[] = {
        "bad-line",      "too-long",        "duplicate",   "absent",     "null",
        "not-a-code",    "not-a-string",    "not-a-name",  "not-a-time", "not-a-status",
        "not-canonical", "out-of-range",    "no-text",     "unmatched",  "low-bits",
        "carried-over",  "year-unreadable", "inexact-real"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        EXPECT_STREQ(qvjson_category_name(i + 1), names[i]);
    EXPECT_EQ(qvjson_category_name(0), nullptr);
    EXPECT_EQ(qvjson_category_name(19), nullptr);
    EXPECT_EQ(qvjson_category_name(-1), nullptr);
}

/* ---- Bad lines and limits -------------------------------------------------- */

TEST(RecordBadLine, WrittenAsItWasWithOneFinding)
{
    const CompiledMap compiled = must_compile({"job_state=job_state", "/n/*=time"});
    // The NUL cases give the string's length, as the literal would otherwise be cut at the NUL.
    // Columns are bytes counted from 1 and point at the byte where reading failed: {"job_state":
    // takes 13 bytes, so its value starts at 14 and a bad first character inside quotes is at 15.
    // In the nesting case the object is level 1, the first bracket level 2 at column 6, and level
    // 2049 falls on column 2053.
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {std::string("{\"job_state\":1\0}", 16), "not a record: a NUL byte (column 15)"},
        {std::string("{\"n\":[1\0,2.5]}", 14), "not a record: a NUL byte (column 8)"},
        {std::string("{\"job_state\":\"Act\0ive\"}", 23), "not a record: a NUL byte (column 18)"},
        {"{\"job_state\":\"a\x01\"}",
         "not a record: a control character in a string, \"\\x01\" (column 16)"},
        {"{\"job_state\":\"\xff\"}",
         "not a record: a byte that is not UTF-8 in a string, \"\\xff\" (column 15)"},
        {"{\"job_state\":\"\xed\xa0\x80\"}",
         "not a record: a byte that is not UTF-8 in a string, \"\\xed\" (column 15)"},
        {"{\"job_state\":\"\\ud800\"}",
         "not a record: a \\u escape of a lone surrogate, \"\\\\ud800\" (column 15)"},
        {"{\"job_state\":\"\\x\"}",
         "not a record: a backslash that starts no escape, \"\\\\x\\\"}\" (column 15)"},
        {"not JSON", "not a record: a JSON object expected (column 1)"},
        {"[1,2]", "not a record: a JSON array, not an object (column 1)"},
        {"\"job_state\"", "not a record: a JSON object expected (column 1)"},
        {"{\"job_state\":1}x", "not a record: more after the record's object (column 16)"},
        {"{\"job_state\":1} {}", "not a record: more after the record's object (column 17)"},
        {"{\"job_state\":1", "not a record: the line ends inside the record (column 15)"},
        {"{\"job_state\":01}", "not a record: a number that is not one (column 14)"},
        {"{\"job_state\":-}", "not a record: a number that is not one (column 14)"},
        {"{\"job_state\":1.}", "not a record: a number that is not one (column 14)"},
        {"{\"job_state\":tru}", "not a record: a word that is not true, false or null (column 14)"},
        {"{\"a\":1,}", "not a record: unexpected \"}\" (column 8)"},
        {"{\"a\" 1}", "not a record: unexpected \"1\" (column 6)"},
        {"\xEF\xBB\xBF{}", "not a record: a JSON object expected (column 1)"},
        {"{\"a\":[" + std::string(2047, '[') + std::string(2048, ']') + "}",
         "not a record: more than 2048 levels of arrays and objects (column 2053)"},
    };
    for (const auto &c : cases) {
        for (const int mode : {encode, decode, validate}) {
            const Result result = run_record(compiled.map.get(), options_of(mode), c.line);
            SCOPED_TRACE(std::string(mode_name(mode)) + " " + c.message);
            EXPECT_EQ(result.code, QVJSON_RECORD_BAD);
            // Several of these lines break only after job_state was read, yet encode and decode
            // must write the original line, without a half-converted value in it. Validate writes
            // nothing.
            EXPECT_EQ(result.out, mode == validate ? "" : c.line);
            ASSERT_EQ(result.findings.size(), 1U);
            EXPECT_EQ(result.findings[0].category, "bad-line");
            EXPECT_FALSE(result.findings[0].has_pointer);
            EXPECT_EQ(result.findings[0].message, c.message);
            EXPECT_EQ(result.stats.bad_lines, 1U);
            EXPECT_EQ(result.stats.findings, 0U);
            EXPECT_EQ(result.stats.records, 0U);
            EXPECT_EQ(result.stats.members, 0U);
        }
    }
    // 2048 levels are a record.
    const std::string deep = "{\"a\":" + std::string(2047, '[') + std::string(2047, ']') + "}";
    EXPECT_EQ(run_record(compiled.map.get(), options_of(encode), deep).code, QVJSON_RECORD_OK);
    const std::string deep_named =
        "{\"n\":[" + std::string(2046, '[') + std::string(2046, ']') + "]}";
    EXPECT_EQ(run_record(compiled.map.get(), options_of(encode), deep_named).findings.size(), 1U);
}

// A member name spelt with escapes reaches its member however long it is.
TEST(RecordBadLine, LongEscapedNames)
{
    const std::string name(3000, 'k');
    const CompiledMap compiled = must_compile({"/" + name + "=job_state"});
    std::string escaped;
    for (const char c : name)
        escaped += c == 'k' ? "\\u006b" : std::string(1, c);
    const Result result =
        run_record(compiled.map.get(), options_of(encode), "{\"" + escaped + "\":1}");
    EXPECT_EQ(result.out, "{\"" + escaped + "\":\"Active\"}");
    const Result longer =
        run_record(compiled.map.get(), options_of(encode), "{\"" + escaped + "\\u006b\":1}");
    EXPECT_EQ(longer.out, "{\"" + escaped + "\\u006b\":1}");
}

// The deepest PATH a map takes, walked down a record as deep.
TEST(RecordBadLine, TheDeepestPath)
{
    // 512 tokens and 512 nested objects, with the value in the innermost. The closing braces are
    // added where the line is used.
    std::string path;
    std::string line;
    for (int i = 0; i < 512; ++i) {
        path += "/a";
        line += "{\"a\":";
    }
    const CompiledMap compiled = must_compile({path + "=job_state"});
    const Result result =
        run_record(compiled.map.get(), options_of(encode), line + "1" + std::string(512, '}'));
    EXPECT_EQ(result.out, line + "\"Active\"" + std::string(512, '}'));
}

TEST(RecordBadLine, DuplicatesOnNamedPathsOnly)
{
    // Repeated names are looked for on the way to a named member and nowhere else. "x" twice is
    // kept as it is, "b" twice makes the line bad, and so does "a" twice, although the second "a"
    // has no "b", because it is a parent on the PATH.
    const CompiledMap compiled = must_compile({"/a/b=job_state"});
    const Result elsewhere =
        run_record(compiled.map.get(), options_of(encode), "{\"x\":1,\"x\":2,\"a\":{\"b\":1}}");
    EXPECT_EQ(elsewhere.code, QVJSON_RECORD_OK);
    EXPECT_EQ(elsewhere.out, "{\"x\":1,\"x\":2,\"a\":{\"b\":\"Active\"}}");
    const std::string line = "{\"a\":{\"b\":1,\"c\":0,\"b\":3}}";
    const Result named = run_record(compiled.map.get(), options_of(encode), line);
    EXPECT_EQ(named.code, QVJSON_RECORD_BAD);
    EXPECT_EQ(named.out, line);
    ASSERT_EQ(named.findings.size(), 1U);
    EXPECT_EQ(named.findings[0].pointer, "/a/b");
    const Result parents =
        run_record(compiled.map.get(), options_of(encode), "{\"a\":{\"b\":1},\"a\":{}}");
    EXPECT_EQ(parents.code, QVJSON_RECORD_BAD);
}

TEST(RecordBadLine, LimitsOfAValueAndOfALine)
{
    const CompiledMap compiled = must_compile({"a=job_state"});
    qvjson_record_options options = options_of(decode);
    // The limit counts the value's text without its quotes: nine digits are one too many. Member b
    // has the same text but is not named, so there is one finding and not two.
    options.value_max = 8;
    const Result longer =
        run_record(compiled.map.get(), options, "{\"a\":\"123456789\",\"b\":\"123456789\"}");
    ASSERT_EQ(longer.findings.size(), 1U);
    EXPECT_EQ(longer.findings[0].category, "too-long");
    EXPECT_EQ(longer.findings[0].message,
              "\"123456789\" is longer than a named value may be (8 bytes)");
    const Result fits = run_record(compiled.map.get(), options, "{\"a\":\"Done\"}");
    EXPECT_EQ(fits.out, "{\"a\":3}");
    // The default limit, 64 KiB of the value's text.
    const std::string big(70000, 'x');
    const Result defaults =
        run_record(compiled.map.get(), options_of(decode), "{\"a\":\"" + big + "\"}");
    ASSERT_EQ(defaults.findings.size(), 1U);
    EXPECT_EQ(defaults.findings[0].category, "too-long");
    EXPECT_NE(defaults.findings[0].message.find(
                  "(70000 bytes) is longer than a named value may be (65536 bytes)"),
              std::string::npos);
    // A line the caller could not hold.
    std::vector<Finding> findings;
    // For a line that was never read whole, the caller passes the part it has and its length (6),
    // then the full length and the limit. The message quotes that part, followed by an ellipsis.
    qvjson_record_stats stats{};
    EXPECT_EQ(
        qvjson_record_too_long("{\"a\":1", 6, 5000000, 1048576, qvtest::collect, &findings, &stats),
        QVJSON_RECORD_BAD);
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings[0].category, "too-long");
    EXPECT_EQ(findings[0].message, "\"{\\\"a\\\":1\"\xE2\x80\xA6 (5000000 bytes) is longer than a "
                                   "record may be (1048576 bytes)");
    EXPECT_EQ(stats.bad_lines, 1U);
}

TEST(RecordBadLine, FailuresAreReturnCodes)
{
    // Each of the first five calls spoils one argument: the map, the options, the mode, the line
    // or the output. Null for the matched array, the callback, its context and the statistics is
    // no error, as the calls with a small buffer pass them too and get as far as running out of
    // room.
    const CompiledMap compiled = must_compile({"a=job_state"});
    qvtest::Buffer out;
    const qvjson_record_options good = options_of(encode);
    const qvjson_record_options bad_mode = options_of(0);
    EXPECT_EQ(
        qvjson_record(nullptr, &good, "{}", 2, &out.buffer, nullptr, nullptr, nullptr, nullptr),
        QVJSON_RECORD_EINVAL);
    EXPECT_EQ(qvjson_record(compiled.map.get(), nullptr, "{}", 2, &out.buffer, nullptr, nullptr,
                            nullptr, nullptr),
              QVJSON_RECORD_EINVAL);
    EXPECT_EQ(qvjson_record(compiled.map.get(), &bad_mode, "{}", 2, &out.buffer, nullptr, nullptr,
                            nullptr, nullptr),
              QVJSON_RECORD_EINVAL);
    EXPECT_EQ(qvjson_record(compiled.map.get(), &good, nullptr, 2, &out.buffer, nullptr, nullptr,
                            nullptr, nullptr),
              QVJSON_RECORD_EINVAL);
    EXPECT_EQ(qvjson_record(compiled.map.get(), &good, "{}", 2, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              QVJSON_RECORD_EINVAL);
    // A buffer that cannot grow: nothing of the line is left in it.
    for (const std::size_t limit : {std::size_t{1}, std::size_t{10}, std::size_t{14}}) {
        // The first line is 13 bytes long and 20 once converted, so a limit of 14 would hold it
        // raw but not converted. The second has something after its object and is to be written as
        // it was, but its 15 bytes do not fit either. In both cases the size must be 0 afterwards,
        // or a caller would write out part of a line.
        qvtest::Buffer small;
        small.limit = limit;
        for (const std::string line : {"{\"a\":1,\"b\":2}", "{\"a\":1,\"b\":2} x"}) {
            EXPECT_EQ(qvjson_record(compiled.map.get(), &good, line.data(), line.size(),
                                    &small.buffer, nullptr, nullptr, nullptr, nullptr),
                      QVJSON_RECORD_ENOMEM);
            EXPECT_EQ(small.buffer.size, 0U);
        }
    }
}

/* ---- One value --------------------------------------------------------------- */

TEST(RecordValue, OneValueUnderAnEntry)
{
    // Entry 1 is required and entry 0 is not, which is why null text, meaning an absent member, is
    // a finding for the one and OK for the other.
    const CompiledMap compiled = must_compile({"a=job_state", "t=time!"});
    const struct {
        int mode;
        std::size_t entry;
        // Null stands for an absent member, while an empty string is a value that is not there to
        // read and so a bad line.
        const char *text;
        int code;
        // Unlike a whole record, a value that cannot be converted is not written back as it was:
        // the output stays empty. Blanks around a value are dropped as well.
        std::string out;
        std::string category;
    } cases[] = {
        {encode, 0, "1", QVJSON_RECORD_OK, "\"Active\"", ""},
        {encode, 0, " 1 ", QVJSON_RECORD_OK, "\"Active\"", ""},
        {decode, 0, "\"Done\"", QVJSON_RECORD_OK, "3", ""},
        {decode, 1, "\"2013-06-01 12:00:00.1 UTC\"", QVJSON_RECORD_OK, "1370088000.1", ""},
        {decode, 0, "\"Actve\"", QVJSON_RECORD_FINDINGS, "", "not-a-name"},
        {validate, 0, "\"UnknownValue 1\"", QVJSON_RECORD_FINDINGS, "", "not-canonical"},
        {encode, 1, "null", QVJSON_RECORD_FINDINGS, "", "null"},
        {encode, 1, nullptr, QVJSON_RECORD_FINDINGS, "", "absent"},
        {encode, 0, nullptr, QVJSON_RECORD_OK, "", ""},
        {encode, 0, "1 2", QVJSON_RECORD_BAD, "", "bad-line"},
        {encode, 0, "", QVJSON_RECORD_BAD, "", "bad-line"},
        {decode, 1, "\"2013-02-30 00:00:00 UTC\"", QVJSON_RECORD_OK, "1362182400", "carried-over"},
    };
    for (const auto &c : cases) {
        qvtest::Buffer out;
        std::vector<Finding> findings;
        qvjson_record_stats stats{};
        const qvjson_record_options options = options_of(c.mode);
        // The caller names the place, "/x/0", and findings repeat it, since a lone value cannot
        // tell where it came from. The length must not be taken of a null text, hence the choice
        // before strlen.
        const int code = qvjson_record_value(compiled.map.get(), c.entry, &options, "/x/0", 4,
                                             c.text, c.text == nullptr ? 0 : std::strlen(c.text),
                                             &out.buffer, qvtest::collect, &findings, &stats);
        SCOPED_TRACE(c.text == nullptr ? "absent" : c.text);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out.text(), c.out);
        ASSERT_EQ(findings.size(), c.category.empty() ? 0U : 1U);
        if (!c.category.empty()) {
            EXPECT_EQ(findings[0].category, c.category);
            if (c.category != "bad-line") {
                EXPECT_EQ(findings[0].pointer, "/x/0");
            }
        }
    }
    qvtest::Buffer out;
    const qvjson_record_options options = options_of(encode);
    // The map has entries 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(qvjson_record_value(compiled.map.get(), 2, &options, nullptr, 0, "1", 1, &out.buffer,
                                  nullptr, nullptr, nullptr),
              QVJSON_RECORD_EINVAL);
}

/* ---- Round trip over generated records ----------------------------------- */

// Random records with members of every JSON type around the named ones:
// decoding what encoding wrote gives back the line byte for byte, as its
// codes are integers and its times integers or reals in their shortest
// spelling within 2^33 s.
TEST(RecordProperty, DecodeOfEncodeGivesTheLineBack)
{
    // A fixed seed, so that a failing record comes up again in the next run.
    std::mt19937 random(20270104);
    const CompiledMap compiled =
        must_compile({"/a=job_state", "/jobs/*/t=time", "/jobs/*/type=job_type", "/r=retry_reason",
                      "/o/p=time"});
    ASSERT_NE(compiled.map.get(), nullptr);
    const char *const fillers[] = {"0.918",
                                   "1e2",
                                   "-0",
                                   "1E+22",
                                   "18446744073709551615",
                                   "1e400",
                                   "\"\\u00e9\\/\"",
                                   "true",
                                   "null",
                                   "[ ]",
                                   "{ }",
                                   "\"x\\ty\"",
                                   "[1, {\"a\" : [2.50]}]"};
    const auto filler = [&]() { return std::string(fillers[random() % std::size(fillers)]); };
    // Codes from -5 to 34, which takes in reserved negative ones and numbers with no name. The
    // cast comes before the subtraction, as random() is unsigned and 0 - 5 would wrap to a huge
    // number.
    const auto code = [&]() { return std::to_string(static_cast<int>(random() % 40) - 5); };
    const auto time = [&]() {
        // Times up to 8000000000 s, where this machine's time_t holds them;
        // else up to its greatest (a 32-bit time_t refuses the rest).
        const std::uint64_t span = qvtest::time_t_holds(7999999999) ? 8000000000ULL : 2147483648ULL;
        // Whole microseconds in 64 bits, so the seconds and the six digits below are taken from
        // one exact number. It is not negative, so neither the division nor the remainder has to
        // deal with a sign.
        const std::int64_t microseconds = static_cast<std::int64_t>(random() % span) * 1000000 +
                                          static_cast<std::int64_t>(random() % 1000000);
        const std::int64_t seconds = microseconds / 1000000;
        std::string text;
        if (random() % 3 == 0)
            return std::to_string(seconds);
        char real[40] = {};
        // The double of the six-digit text, one rounding on every machine.
        static_cast<void>(std::snprintf(real, sizeof real, "%" PRId64 ".%06" PRId64, seconds,
                                        microseconds % 1000000));
        // Kept apart from the buffer, which the loop below overwrites with each attempt and
        // compares with this value.
        const double exact = std::strtod(real, nullptr);
        // The shortest spelling: fewest digits that read back the same.
        for (int digits = 1; digits <= 17; ++digits) {
            if (std::snprintf(real, sizeof real, "%.*g", digits, exact) <= 0)
                return std::string("?");
            if (std::strtod(real, nullptr) == exact)
                break;
        }
        text = real;
        // With neither a point nor an exponent the text is a whole number, and it is written as an
        // integer.
        if (text.find_first_of(".e") == std::string::npos)
            return std::to_string(seconds);
        return text;
    };
    for (int n = 0; n < 3000; ++n) {
        std::string line = (random() % 2) != 0u ? "{" : " { ";
        // The blank before the colon and the random fillers are there to be preserved; the values
        // under test lie between them, so a wrong copy on either side of a conversion shows up.
        line += "\"f\":" + filler() + ",\"a\" :" + code();
        line += ",\"jobs\":[";
        // None, one or two jobs, so that "*" also meets an empty array.
        const int jobs = static_cast<int>(random() % 3);
        for (int j = 0; j < jobs; ++j) {
            line += std::string(j == 0 ? "" : ",") + "{\"t\":" + time() + ",\"g\":" + filler() +
                    ",\"type\":" + code() + "}";
        }
        line += "],\"r\":" + code() + ",\"o\":{\"p\":" + time() + "},\"z\":" + filler() + "}";
        const Result encoded = run_record(compiled.map.get(), options_of(encode), line);
        ASSERT_EQ(encoded.code, QVJSON_RECORD_OK) << line;
        const Result decoded = run_record(compiled.map.get(), options_of(decode), encoded.out);
        ASSERT_EQ(decoded.code, QVJSON_RECORD_OK) << encoded.out;
        ASSERT_EQ(decoded.out, line) << encoded.out;
        // What encode writes must also pass as canonical: validate reads the encoded line and may
        // not find another spelling that the writers would prefer.
        const Result valid = run_record(compiled.map.get(), options_of(validate), encoded.out);
        ASSERT_EQ(valid.code, QVJSON_RECORD_OK)
            << encoded.out << (valid.findings.empty() ? "" : valid.findings[0].message);
    }
}

/* ---- Threads ----------------------------------------------------------- */

TEST(RecordThreads, OneMapFromManyThreads)
{
    // Eight threads share the map without a lock, so running a record must not change it. The
    // expected result is made once beforehand by this thread.
    const CompiledMap compiled = must_compile({"/jobs/*/state=job_state", "t=time", "s=status"});
    ASSERT_NE(compiled.map.get(), nullptr);
    // The second state, "x", is no code, so each run also produces a finding and the threads meet
    // in the error path as well.
    const std::string line =
        "{\"t\":1370088000.25,\"jobs\":[{\"state\":1},{\"state\":\"x\"}],\"s\":0}";
    const Result expected = run_record(compiled.map.get(), options_of(encode), line);
    std::vector<std::thread> threads;
    threads.reserve(8);
    std::vector<int> same(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is copied, as the loop changes t while the threads run; the rest is
        // shared by reference and outlives them, since they are joined below.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 2000; ++i) {
                const Result result = run_record(compiled.map.get(), options_of(encode), line);
                // Each thread adds to its own element, which needs no lock. The checks wait until
                // the threads are joined, and each count must then be the full 2000.
                same[static_cast<std::size_t>(t)] +=
                    result.out == expected.out && result.findings.size() == expected.findings.size()
                        ? 1
                        : 0;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const int count : same)
        EXPECT_EQ(count, 2000);
}

}  // namespace
