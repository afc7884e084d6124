// SPDX-License-Identifier: MIT
// The tool with files as users have them: compressed input, -o FILE,
// --progress; the schema of a record; and the options that exclude each
// other or do not apply.
#include "files.h"
#include "sanitizer_new.h"
#include "scratch.h"
#include "tool_runs.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using qvtest::expect_runs;
using qvtest::gzipped;
using qvtest::lines_of;
using qvtest::qvjson;
using qvtest::ScratchDir;

// Records enough that their gzip takes several reads and their text
// several buffers of the tool's.
std::string many_records()
{
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "{\"n\":" + std::to_string(i) + ",\"s\":" + std::to_string(i % 7 - 4) +
                ",\"t\":" + std::to_string(1370088000 + i * 977) + "}\n";
    }
    return text;
}

// Each command that reads records or values gives the same output and
// messages for a file and for its gzip, one member or several, a FILE or
// standard input.
TEST(CompressedInput, ReadsAsItsTextDoes)
{
    const ScratchDir dir;
    const std::string records =
        "{\"s\":1,\"t\":1370088000.25}\n{\"s\":\"x\"}\nnot JSON\n\n{\"s\":-4}\r\n";
    const std::string big = many_records();
    const std::vector<std::string> map = {"--field", "s=job_state", "--field", "t=time"};
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"record", "--encode"}, records},
        {{"validate"}, records},
        {{"record", "--encode"}, big},
        {{"validate", "--json", "--field", "n=job_type"}, big},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), map.begin(), map.end());
        const std::string plain = dir.file("records.jsonl", c.text);
        std::vector<std::string> on_plain = args;
        on_plain.push_back(plain);
        const qvtest::Run expected = qvjson(on_plain);
        ASSERT_NE(expected.out, "");
        const std::string one = gzipped(c.text);
        const std::string half = gzipped(c.text.substr(0, c.text.size() / 2));
        const std::string rest = gzipped(c.text.substr(c.text.size() / 2));
        for (const std::string &bytes : {one, half + rest}) {
            const std::string name = dir.file("records.jsonl", bytes);
            std::vector<std::string> on_file = args;
            on_file.push_back(name);
            SCOPED_TRACE(on_file[0] + " " + std::to_string(bytes.size()) + " bytes");
            // Compared whole, shown by their sizes: the outputs are long.
            const qvtest::Run from_file = qvjson(on_file);
            EXPECT_TRUE(from_file.out == expected.out)
                << from_file.out.size() << " bytes, not " << expected.out.size();
            EXPECT_EQ(from_file.err, expected.err);
            EXPECT_EQ(from_file.status, expected.status);
            const qvtest::Run from_input = qvjson(args, bytes);
            const std::string as_text = qvjson(args, c.text).out;
            EXPECT_TRUE(from_input.out == as_text)
                << from_input.out.size() << " bytes, not " << as_text.size();
        }
    }
    // The values of the other commands on standard input.
    expect_runs({
        {{"encode", "job_state"}, "Active\nDone\n", {}, 0, gzipped("1\n3\n")},
        {{"time", "--precision", "1"}, "1970-01-01 00:00:00.5 UTC\n", {}, 0, gzipped(".5\n")},
    });
}

// Bytes that only start like a magic are text, and a co-process that
// writes one short line and waits gets its answer (the tool asks for no
// more bytes than tell the format).
TEST(CompressedInput, TextThatStartsLikeAMagicIsText)
{
    expect_runs({
        {{"decode", "job_state"}, "\n", {"\"\\x1f\" is neither"}, 1, "\x1f\n"},
        {{"decode", "job_state"}, "\n", {"\"BZh\" is neither"}, 1, "BZh\n"},
        {{"decode", "job_state"}, "\n", {"\"BZh9\" is neither"}, 1, "BZh9"},
        {{"encode", "job_state"}, "Active\n", {}, 0, "1"},
    });
}

// A compressed input that does not decompress is trouble for that FILE,
// and the next FILE is read; the formats the tool does not read are named.
TEST(CompressedInput, OneThatDoesNotDecompressIsTroubleAndTheNextFileIsRead)
{
    const ScratchDir dir;
    const std::string good = dir.file("good.jsonl", "{\"s\":1}\n");
    const std::string whole = gzipped("{\"s\":1}\n{\"s\":2}\n");
    struct Case {
        std::string bytes;
        std::string out;  // of the bad file, before the good one's line
        std::string why;  // the reason the message gives
    };
    const std::string cut = "the gzip data is cut short";
    const std::string corrupt = "not gzip data, or corrupt gzip data";
    const std::vector<Case> cases = {
        // Its trailer cut short: the records before the end are read.
        {whole.substr(0, whole.size() - 6), "{\"s\":\"Active\"}\n{\"s\":\"Requeued\"}\n", cut},
        {whole.substr(0, 10), "", cut},  // its header only
        {whole + "trailing", "{\"s\":\"Active\"}\n{\"s\":\"Requeued\"}\n",
         corrupt},  // not a member after it
        {"\x1f\x8b\x07\x01 method 7", "", corrupt},
        {std::string("\xfd"
                     "7zXZ\0\0\0",
                     8),
         "", "compressed with xz, which qvjson does not read: decompress it first (xz -dc)"},
        {"\x28\xb5\x2f\xfd\x20", "", "compressed with zstd, which qvjson does not read"},
        {"BZh91AY&SY\x01\x02", "", "compressed with bzip2, which qvjson does not read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string bad = dir.file("bad", c.bytes);
        const qvtest::Run run = qvjson({"record", "--encode", "--field", "s=job_state", bad, good});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("cannot read \"" + bad + "\": " + c.why), std::string::npos)
            << run.err;
        const qvtest::Run checked = qvjson({"validate", "--field", "s=job_state", bad, good});
        EXPECT_EQ(checked.status, 2);
        EXPECT_NE(checked.err.find("cannot read \"" + bad + "\": " + c.why), std::string::npos)
            << checked.err;
        EXPECT_EQ(run.out.substr(run.out.size() - 15), "{\"s\":\"Active\"}\n");
        EXPECT_EQ(run.out.substr(0, run.out.size() - 15), c.out);
    }
    // Its reason, where the tool says it itself.
    expect_runs({
        {{"encode", "job_state"},
         "",
         {"cannot read standard input: compressed with xz, which qvjson does not read"},
         2,
         std::string("\xfd"
                     "7zXZ\0\0\0",
                     8)},
        {{"encode", "job_state"},
         "Active\n",
         {"cannot read standard input: the gzip data is cut short"},
         2,
         gzipped("1\n").substr(0, gzipped("1\n").size() - 6)},
    });
}

// -o FILE: FILE holds the whole output of a run that wrote every result
// (status 0 or 1), keeps what it held where the run failed, and no
// temporary file stays behind.
TEST(OutputFile, IsWrittenWholeOrNotAtAll)
{
    const ScratchDir dir;
    const std::string records = dir.file("in.jsonl", "{\"s\":1}\n{\"s\":\"x\"}\n");
    const std::string out = dir.path("out.jsonl");
    const std::vector<std::string> encode = {"record", "--encode", "--field", "s=job_state"};
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string file;  // FILE afterwards
    };
    const std::string before = "what was there\n";
    const std::vector<Case> cases = {
        {{"-o", out, "encode", "job_state", "1", "3"}, 0, "Active\nDone\n"},
        {{"encode", "job_state", "1", "x", "--output", out}, 1, "Active\n\n"},
        {{"encode", "job_state", "1", "--output=" + out}, 0, "Active\n"},
        {{"record", "--encode", "--field", "s=job_state", records, "-o", out},
         1,
         "{\"s\":\"Active\"}\n{\"s\":\"x\"}\n"},
        // A FILE that cannot be read, and a usage error: trouble.
        {{"record", "--encode", "--field", "s=job_state", records, dir.path("none"), "-o", out},
         2,
         before},
        {{"encode", "job_stat", "1", "-o", out}, 2, before},
        {{"encode", "job_state", "-o", out}, 0, "Active\n"},  // standard input, below
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        dir.file("out.jsonl", before);
        const qvtest::Run run = qvjson(c.args, "1\n");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(qvtest::read_file(out), c.file);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"in.jsonl", "out.jsonl"}));
    }
}

// FILE may be the input itself: it is read whole before it is replaced.
TEST(OutputFile, MayBeTheInput)
{
    const ScratchDir dir;
    const std::string file = dir.file("records.jsonl", gzipped("{\"s\":1}\n{\"s\":3}\n"));
    const qvtest::Run run =
        qvjson({"record", "--encode", "--field", "s=job_state", file, "-o", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(qvtest::read_file(file), "{\"s\":\"Active\"}\n{\"s\":\"Done\"}\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"records.jsonl"}));
}

// Memory exhausted at any allocation of a run with -o: FILE keeps what it
// held, and no temporary file stays, though the tool ends by exit().
TEST(OutputFile, StaysAsItWasWhereMemoryIsExhausted)
{
    if constexpr (QVTEST_RUNTIME_REPLACES_NEW != 0) {
        GTEST_SKIP() << "this build's sanitizer runtime defines operator new, which the tool's "
                        "copy for these tests then cannot replace: the default and asan builds "
                        "fail the tool's allocations";
    }
    const ScratchDir dir;
    const std::string out = dir.file("out", "old\n");
    const std::vector<std::string> argv = {QVJSON_TOOL_FAULTS, "record", "--encode", "--field",
                                           "s=job_state",      "-o",     out};
    const std::string input = gzipped("{\"s\":1}\n{\"s\":3}\n");
    // 0: none fails, and the tool says how many it asked for.
    setenv("QVJSON_FAIL_ALLOCATION", "0", 1);
    const qvtest::Run whole = qvtest::run_program(argv, input);
    unsetenv("QVJSON_FAIL_ALLOCATION");
    const std::size_t tag = whole.err.rfind("qvjson-faults: ");
    ASSERT_NE(tag, std::string::npos) << whole.err;
    const long total = std::stol(whole.err.substr(tag + 15));
    ASSERT_GT(total, 0);
    ASSERT_EQ(qvtest::read_file(out), "{\"s\":\"Active\"}\n{\"s\":\"Done\"}\n");
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        dir.file("out", "old\n");
        setenv("QVJSON_FAIL_ALLOCATION", std::to_string(n).c_str(), 1);
        const qvtest::Run run = qvtest::run_program(argv, input);
        unsetenv("QVJSON_FAIL_ALLOCATION");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("qvjson: out of memory\n"), std::string::npos) << run.err;
        EXPECT_EQ(qvtest::read_file(out), "old\n");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"out"}));
    }
}

TEST(OutputFile, KeepsTheModeWritesDevicesDirectlyAndSaysWhyItCannotBeMade)
{
    const ScratchDir dir;
    const std::string out = dir.file("out", "old\n");
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(qvjson({"encode", "job_state", "1", "-o", out}).status, 0);
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777U, 0640U);
    EXPECT_EQ(qvtest::read_file(out), "Active\n");

    expect_runs({
        {{"encode", "job_state", "1", "-o", "/dev/null"}, "", {}, 0},
        {{"encode", "job_state", "1", "-o", dir.path("none/out")},
         "",
         {"cannot write \"" + dir.path("none/out") + "\": No such file or directory"},
         2},
        {{"encode", "job_state", "1", "-o", "/dev/full"},
         "",
         {"cannot write \"/dev/full\": No space left on device"},
         2},
        {{"encode", "job_state", "1", "-o", ""}, "", {"-o: the FILE is empty"}, 2},
        // The help and the version go to standard output.
        {{"-o", dir.path("help"), "--version"},
         "qvjson " QVJSON_VERSION "\nlibqvjson " QVJSON_VERSION
         "\nLicense: MIT <https://opensource.org/licenses/MIT>\n",
         {},
         0},
    });
    EXPECT_EQ(dir.names(), (std::set<std::string>{"out"}));
}

// --progress: a pipe is not a terminal, so only the forced form writes;
// its last line has the totals.
TEST(Progress, IsWrittenWhereAskedWithTheTotalsAtTheEnd)
{
    const std::string input = "{\"s\":1}\n{\"s\":2}\n{\"s\":3}\n";
    const std::vector<std::string> map = {"--field", "s=job_state"};
    const std::regex line(
        "qvjson: progress: [0-9]+ lines?, [0-9.]+ (B|KiB|MiB), [0-9.]+ (B|KiB|MiB|GiB)/s");
    for (const std::string command : {"record", "validate"}) {
        std::vector<std::string> args = {command};
        if (command == "record")
            args.emplace_back("--encode");
        args.insert(args.end(), map.begin(), map.end());
        const qvtest::Run quiet = qvjson(args, input);
        for (const std::string when : {"--progress", "--progress=auto", "--progress=never"}) {
            std::vector<std::string> asked = args;
            asked.push_back(when);
            const qvtest::Run run = qvjson(asked, input);
            EXPECT_EQ(run.err, quiet.err) << when;
            EXPECT_EQ(run.out, quiet.out) << when;
        }
        args.emplace_back("--progress=always");
        const qvtest::Run run = qvjson(args, input);
        EXPECT_EQ(run.out, quiet.out);
        const std::vector<std::string> lines = lines_of(run.err);
        ASSERT_FALSE(lines.empty());
        for (const std::string &written : lines) {
            if (written.rfind("qvjson: progress:", 0) == 0) {
                EXPECT_TRUE(std::regex_match(written, line)) << written;
            }
        }
        EXPECT_NE(run.err.find("qvjson: progress: 3 lines, 24 B, "), std::string::npos) << run.err;
    }
    // Counted over every FILE, compressed ones by their own bytes.
    const ScratchDir dir;
    const std::string one = dir.file("one", input);
    const std::string two = dir.file("two", input);
    const qvtest::Run both =
        qvjson({"validate", "--field", "s=job_state", "--progress=always", one, two});
    EXPECT_NE(both.err.find("qvjson: progress: 6 lines, 48 B, "), std::string::npos) << both.err;
    expect_runs({
        {{"validate", "--field", "s=job_state", "--progress=sometimes"},
         "",
         {"--progress: \"sometimes\" is none of auto, always, never"},
         2},
        {{"validate", "--field", "s=job_state", "--progress", "always"},
         "",
         {"cannot read \"always\""},
         2},
    });
}

TEST(Options, ThatExcludeEachOtherOrDoNotApplyAreUsageErrors)
{
    const std::string record = "{\"t\":1370088000.25}\n";
    expect_runs({
        {{"record", "--encode", "--decode", "--field", "t=time"},
         "",
         {"--encode and --decode exclude each other"},
         2,
         record},
        {{"--decode", "record", "--encode", "--field", "t=time"},
         "",
         {"--encode and --decode exclude each other"},
         2,
         record},
        {{"record", "--encode", "--encode", "--field", "t=time"},
         "{\"t\":\"2013-06-01 12:00:00.25 UTC\"}\n",
         {},
         0,
         record},
        {{"record", "--encode", "--field", "t=time", "--precision=keep"},
         "",
         {"--precision keep is for time and parse-time"},
         2,
         record},
        {{"time", "--precision", "keep", "1.50"}, "1970-01-01 00:00:01.50 UTC\n", {}, 0},
        {{"parse-time", "--precision", "keep", "1970-01-01 00:00:01.50 UTC"}, "1.50\n", {}, 0},
        {{"validate", "--strict", "--field", "t=time"},
         "",
         {"validate: unknown option \"--strict\""},
         2,
         record},
        {{"validate", "--map", "/"}, "", {"--map: cannot read \"/\": Is a directory"}, 2, record},
        {{"schema", "--map", "/"}, "", {"--map: cannot read \"/\": Is a directory"}, 2},
    });
    // --strict says what it does, not that it is for records it does not take.
    const std::string help = qvjson({"decode", "--help"}).out;
    EXPECT_EQ(help.find("validating records"), std::string::npos) << help;
}

// A map file is read as records are: a byte-order mark at its start and
// carriage returns taken, gzip decompressed, its size bounded; one that
// cannot be read is a usage error with its reason.
TEST(MapFile, IsReadAsRecordsAreAndBounded)
{
    const ScratchDir dir;
    const std::string marked = dir.file("marked.json", "\xEF\xBB\xBF{\"s\":\r\n\"job_state\"}\r\n");
    const std::string packed = dir.file("packed.json.gz", gzipped("{\"s\": \"job_state\"}\n"));
    // 16 MiB of blanks and a map: one byte more than a map file may hold.
    const std::string map = "{\"s\":\"job_state\"}";
    const std::string large =
        dir.file("large.json", std::string((std::size_t{16} << 20U) - map.size() + 1, ' ') + map);
    const std::string fits =
        dir.file("fits.json", std::string((std::size_t{16} << 20U) - map.size(), ' ') + map);
    const std::vector<std::string> encode = {"record", "--encode", "--map"};
    for (const std::string &file : {marked, packed, fits}) {
        SCOPED_TRACE(file);
        const qvtest::Run run =
            qvjson({"record", "--encode", "--quiet", "--map", file}, "{\"s\":1}\n");
        EXPECT_EQ(run.out, "{\"s\":\"Active\"}\n");
        EXPECT_EQ(run.status, 0) << run.err;
    }
    expect_runs({
        {{"validate", "--map", large},
         "",
         {"--map: cannot read \"" + large + "\": it is larger than 16777216 bytes"},
         2},
        {{"validate", "--map", "/proc/self/mem"},
         "",
         {"--map: cannot read \"/proc/self/mem\": Input/output error"},
         2},
        {{"validate", "--map", dir.path()}, "", {"Is a directory"}, 2},
        {{"validate", "--map", dir.path("none")}, "", {"No such file or directory"}, 2},
        {{"validate", "--map", dir.file("cut.gz", gzipped("{}").substr(0, 12))},
         "",
         {"the gzip data is cut short"},
         2},
    });
}

// A bad line's message shows the line's bytes as quoted() shows them, never
// as they stand: ESC, a bidirectional override, a byte-order mark past the
// start, bytes that are not UTF-8, in both commands and as JSON.
TEST(BadLine, ItsMessageCopiesNoRawByte)
{
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"{\"a\":\x1b[2J}", "unexpected \"\\x1b\" (column 6)"},
        {"{\"a\":\xE2\x80\xAE"
         "1}",
         "unexpected \"\\u{202e}\" (column 6)"},
        {"{\"a\":1,\xEF\xBB\xBF}", "unexpected \"\\u{feff}\" (column 8)"},
        {"{\"a\":\xFF}", "\\xff"},
    };
    for (const auto &[line, shown] : lines) {
        SCOPED_TRACE(shown);
        const qvtest::Run converted =
            qvjson({"record", "--encode", "--field", "a=job_state?"}, line + "\n");
        const qvtest::Run checked = qvjson({"validate", "--field", "a=job_state?"}, line + "\n");
        const qvtest::Run json =
            qvjson({"validate", "--json", "--field", "a=job_state?"}, line + "\n");
        EXPECT_EQ(converted.out, line + "\n");  // the line itself goes through as it was
        std::string in_json;                    // shown as a JSON string holds it
        for (const char c : shown) {
            if (c == '"' || c == '\\')
                in_json += '\\';
            in_json += c;
        }
        for (const std::string *messages : {&converted.err, &checked.out, &json.out}) {
            EXPECT_NE(messages->find(messages == &json.out ? in_json : shown), std::string::npos)
                << *messages;
            for (const char *raw : {"\x1b", "\xE2\x80\xAE", "\xEF\xBB\xBF", "\xFF"})
                EXPECT_EQ(messages->find(raw), std::string::npos) << *messages;
        }
    }
}

// A message that cannot be written is trouble, whatever became of the
// values: the exit status says so where standard error cannot.
TEST(Options, AnUnwritableStandardErrorIsTrouble)
{
    struct Case {
        std::string command;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"encode job_state x 2>/dev/full", "2"},
        {"encode job_state 1 2>/dev/full", "0"},
        {"parse-time '2013-02-30 00:00:00 UTC' >/dev/null 2>/dev/full", "2"},  // a warning
        {"encode job_stat 1 2>/dev/full", "2"},
        {"validate --field s=job_state </dev/null 2>/dev/full", "2"},  // its summary
        {"record --encode --field s=job_state --progress=always </dev/null 2>/dev/full", "2"},
        {"encode job_state 1 2>&-", "0"},
        {"encode job_state x 2>&-", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const qvtest::Run run = qvtest::run_program(
            {"/bin/sh", "-c", "\"$0\" " + c.command + "; echo \"exit $?\"", QVJSON_TOOL}, "");
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "exit " + c.status);
    }
}

// The schema of a record: usage errors, and its frame.  What it accepts is
// held to validate's verdict by record_schema_test.py.
TEST(RecordSchema, IsADocumentOfItsOwnAndRefusesWhatItCannotSay)
{
    const qvtest::Run run =
        qvjson({"--json", "schema", "--field", "/jobs/*/state=job_state", "--require"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.out).size(), 1U);
    EXPECT_NE(run.out.find("\"$id\":\"qvjson-record.schema.json\""), std::string::npos);
    EXPECT_NE(run.out.find("\"$ref\":\"qvjson.schema.json#/$defs/job_state\""), std::string::npos);
    EXPECT_NE(run.out.find("\"items\":"), std::string::npos);
    expect_runs({
        {{"schema", "--require"}, "", {"--require needs a field map"}, 2},
        {{"schema", "--field", "/a/4097=time"}, "", {"an index above 4096 has no schema"}, 2},
        {{"schema", "--field", "/a/\xff=time"}, "", {"is not valid UTF-8"}, 2},
        {{"schema", "--field", "a=job_stat"}, "", {"unknown KIND \"job_stat\""}, 2},
        {{"schema", "extra"}, "", {"unexpected argument \"extra\""}, 2},
    });
}

}  // namespace
