#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# One definition of a valid text, met by all: one table of texts run through
# the library's readers and writers (through the tool), `qvjson validate`,
# python3-jsonschema and ajv, which must agree on every text.  The oracle is
# the library itself: a text is valid when the reader reads it and the
# writer writes exactly it back for what was read.  The table holds every
# name, the writers' texts for a sample of codes and times, and near misses
# of them: a changed byte, a line feed after, a blank before, unpadded
# fields, the days 29 to 31 of each month in leap and other years, int's
# bounds and one beyond.
#   tests/schema_agreement_test.py SCHEMA TOOL NODE NODE_MODULES AJV_CHECK
# Where jsonschema, node or ajv is missing it skips (exit 77) and says why;
# with the environment variable CI set it fails instead.  An empty
# NODE_MODULES leaves ajv out, as a package build does, which fetches
# nothing from npm.
import json
import os
import random
import re
import subprocess
import sys
import tempfile

schema_path, tool, node, modules, ajv_check = sys.argv[1:6]


def skip(why):
    print("schema agreement: skipped: " + why)
    sys.exit(1 if os.environ.get("CI") else 77)


try:
    import jsonschema
except ImportError:
    skip("%s has no jsonschema (install python3-jsonschema)" % sys.executable)
with_ajv = modules != ""
if with_ajv and not os.access(node, os.X_OK):
    skip("node not found (scripts/setup installs npm and node)")
if with_ajv and not os.path.isdir(os.path.join(modules, "ajv")):
    skip("ajv is not in %s (scripts/setup installs it there)" % modules)

with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
failures = []


def run(args, text_input=""):
    return subprocess.run([tool] + args, input=text_input, capture_output=True, text=True)


def literal(text):
    return json.dumps(text, ensure_ascii=False)


kinds = run(["kinds"]).stdout.split()
chooser = random.Random(20130601)

# ---- The table ---------------------------------------------------------------


def near_misses(text):
    """Texts one edit away from text."""
    out = [text + "\n", " " + text, text + " ", "\n" + text, text[:-1], text + "0"]
    for at in range(len(text)):
        for replacement in {"0", "9", "a", " ", "\u0663", chr(ord(text[at]) ^ 1)}:
            out.append(text[:at] + replacement + text[at + 1:])
    return out


table = {}
for kind in kinds + ["status"]:
    rows = run(["names", kind]).stdout.splitlines()
    codes = [int(row.split("\t", 1)[0]) for row in rows]
    names = [row.split("\t", 1)[1] for row in rows]
    texts = list(names)
    sample = set(codes) | {min(codes) - 1, max(codes) + 1, 0, -1, 1, 2147483647, -2147483648,
                           2147483646, -2147483647}
    sample |= {chooser.randrange(-2 ** 31, 2 ** 31) for _ in range(20)}
    for code in sorted(sample):
        texts.append("UnknownValue %d" % code)
    for beyond in ["2147483648", "-2147483649", "4294967297", "007", "+7", " 7", "-0", "0x10",
                   "", "1e3", "\u0663"]:
        texts.append("UnknownValue " + beyond)
    for text in list(texts):
        texts.extend(near_misses(text))
    table[kind] = texts

# The writers' texts for a sample of times at each precision, and near misses.
times = ["0", "-1", "1370088000.25", "-62167219200", "253402300799.999999", "-93692592000",
         "-93724128000", "253402300800", "951782400", "-2208988800", "-62162035200"]
times += ["%d.%06d" % (chooser.randrange(-93692592000, 253402300800), chooser.randrange(10 ** 6))
          for _ in range(300)]
# Where the tool's time_t has 32 bits (i386, armhf), the library refuses
# the times beyond it, which the schema, the same for every machine, takes:
# the texts are those of the years it holds whole, 1902 to 2037, and texts
# of no year.
wide_time_t = run(["time", "2147483648"]).returncode == 0
if not wide_time_t:
    times = [t for t in times if -2 ** 31 <= float(t) < 2 ** 31]
stamps = []
for precision in range(0, 8):
    stamps += run(["time", "--precision", str(precision)], "\n".join(times)).stdout.splitlines()
stamps = [s for s in stamps if s]
texts = list(stamps)
for text in stamps[:40] + stamps[-40:]:
    texts.extend(near_misses(text))
for year in ["2000", "1900", "2004", "2013", "2100", "2400", "0000", "0004", "0100", "-004",
             "-100", "-400", "-001", "-999", "9999", "-1000", "10000", "999", "2013 "]:
    for month in range(1, 13):
        for day in [0, 1, 28, 29, 30, 31, 32]:
            texts.append("%s-%02d-%02d 12:00:00 UTC" % (year, month, day))
for clock in ["23:59:59", "24:00:00", "23:60:00", "23:59:60", "00:00:00", "0:0:0", "12:0:00",
              "-1:00:00", "+1:00:00", " 1:00:00"]:
    texts.append("2013-06-01 %s UTC" % clock)
for fraction in ["", ".", ".0", ".000000", ".1234567", ". 5", ".+5", ".-0", ".5 ", ".\u0663"]:
    texts.append("2013-06-01 12:00:00%s UTC" % fraction)
texts += ["2013-6-1 12:0:0 UTC", "2013-06-0112:00:00 UTC", "2013-06-01\t12:00:00 UTC",
          "2013-06-01 12:00:00\tUTC", "2013-06-01 12:00:00 GMT", "2013-06-01T12:00:00 UTC",
          "2013-06-01 12:00:00", "", "2013-06-01 12:00:00 UTC\n"]
if not wide_time_t:
    def held(text):
        year = re.match(r"[ \t\n\v\f\r]*([+-]?[0-9]{1,4})", text)
        return year is None or 1902 <= int(year.group(1)) <= 2037
    texts = [t for t in texts if held(t)]
table["timestamp"] = texts
for kind in table:
    table[kind] = sorted(set(table[kind]))

# ---- The oracle: the library reads the text and writes it back -------------


def seconds_text(tv_sec, tv_usec):
    total = tv_sec * 10 ** 6 + tv_usec
    sign = "-" if total < 0 else ""
    return "%s%d.%06d" % (sign, abs(total) // 10 ** 6, abs(total) % 10 ** 6)


def library_kind(kind, texts):
    # NUL ends the library's texts: such a text is never what a writer wrote.
    decoded = run(["decode", "--json", kind], "\n".join(literal(t) for t in texts)).stdout.splitlines()
    codes = [json.loads(line) for line in decoded]
    asked = [c for c in codes if c is not None]
    written = iter(run(["encode", kind], "\n".join(str(c) for c in asked)).stdout.splitlines())
    return [code is not None and next(written) == text for text, code in zip(texts, codes)]


def library_status(texts):
    candidates = set()
    for text in texts:
        if text.startswith("UnknownValue "):
            try:
                candidates.add(int(text[13:]))
            except ValueError:
                pass
    candidates = sorted(c for c in candidates if -2 ** 31 <= c < 2 ** 31)
    listed = [row.split("\t", 1) for row in run(["names", "status"]).stdout.splitlines()]
    written = {text for _, text in listed}
    written |= set(run(["status"], "\n".join(str(c) for c in candidates)).stdout.splitlines())
    return [text in written for text in texts]


def library_time(texts):
    read = run(["parse-time", "--json"], "\n".join(literal(t) for t in texts)).stdout.splitlines()
    # What was read, written again with as many fraction digits as the text
    # has: one run of `time` for each number of digits.
    asked = {}
    for i, (text, line) in enumerate(zip(texts, read)):
        tv = json.loads(line)
        if tv is not None:
            point = text.rfind(".")
            digits = 0 if point < 0 else max(len(text) - point - 5, 0)
            asked.setdefault(digits, []).append((i, seconds_text(tv["tv_sec"], tv["tv_usec"])))
    verdicts = [False] * len(texts)
    for digits, items in asked.items():
        again = run(["time", "--precision", str(digits)], "\n".join(s for _, s in items))
        for (i, _), written in zip(items, again.stdout.split("\n")):
            verdicts[i] = written == texts[i]
    return verdicts


def library(kind, texts):
    if kind == "timestamp":
        return library_time(texts)
    if kind == "status":
        return library_status(texts)
    return library_kind(kind, texts)


# ---- The validators -----------------------------------------------------------


def validate(kind, texts):
    field = "v=" + ("time" if kind == "timestamp" else kind)
    records = "\n".join(json.dumps({"v": t}) for t in texts) + "\n"
    done = run(["validate", "--json", "--field", field], records)
    if done.returncode not in (0, 1):
        failures.append("validate %s failed: %s" % (kind, done.stderr[:300]))
    # The findings of lines; the summary and PATHs never matched have no line.
    found = [json.loads(line) for line in done.stdout.splitlines()]
    bad = {f["line"] for f in found if "line" in f}
    return [i + 1 not in bad for i in range(len(texts))]


try:
    import referencing
    import referencing.jsonschema

    registry = referencing.Registry().with_resource(
        "qvjson.schema.json",
        referencing.Resource.from_contents(schema, referencing.jsonschema.DRAFT202012))

    def python_validator(definition):
        return jsonschema.Draft202012Validator({"$ref": "qvjson.schema.json#/$defs/" + definition},
                                               registry=registry)
except ImportError:
    def python_validator(definition):
        record = {"$ref": "qvjson.schema.json#/$defs/" + definition}
        resolver = jsonschema.RefResolver("", record, store={"qvjson.schema.json": schema})
        return jsonschema.Draft202012Validator(record, resolver=resolver)

jsonschema.Draft202012Validator.check_schema(schema)
ajv = None
if with_ajv:
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
        json.dump(table, f)
        cases_path = f.name
    try:
        ajv_run = subprocess.run([node, ajv_check, modules, schema_path, cases_path],
                                 capture_output=True, text=True)
    finally:
        os.unlink(cases_path)
    if ajv_run.returncode != 0:
        print("schema agreement: ajv refuses the schema or logs about it: " + ajv_run.stderr[:2000])
        sys.exit(1)
    ajv = json.loads(ajv_run.stdout)

compared = 0
valid_count = 0
for kind, texts in table.items():
    python_check = python_validator(kind)
    verdicts = {
        "library": library(kind, texts),
        "validate": validate(kind, texts),
        "jsonschema": [python_check.is_valid(t) for t in texts],
    }
    if ajv is not None:
        verdicts["ajv"] = ajv[kind]
    shown = 0
    for i, text in enumerate(texts):
        seen = {name: v[i] for name, v in verdicts.items()}
        compared += 1
        valid_count += seen["library"]
        if len(set(seen.values())) != 1 and shown < 10:
            failures.append("%s: %r: %s" % (kind, text, seen))
            shown += 1

for message in failures:
    print("schema agreement: " + message)
if failures:
    sys.exit(1)
print("schema agreement: %d texts of %d definitions (%d valid): the library, validate, "
      "jsonschema%s agree on each" % (compared, len(table), valid_count,
                                       " and ajv" if ajv is not None else
                                       " (ajv left out: NODE_MODULES is empty)"))
