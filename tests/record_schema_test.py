#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The schema of a record gives validate's verdict: for many field maps, with
# and without --require, `qvjson validate`, python3-jsonschema and ajv (the
# README's JavaScript, examples/validate_jsonl.js, in ajv's strict mode)
# judge every record of a generated set alike.  The set is seeded and
# holds valid and invalid texts, near misses, nulls, absent members, values
# of every JSON type where a text or a container is wanted, and nested
# arrays under "*".
#   tests/record_schema_test.py TOOL NODE NODE_MODULES SNIPPET
# Where jsonschema, node or ajv is missing it skips (exit 77) and says why;
# with the environment variable CI set it fails instead.  An empty
# NODE_MODULES leaves ajv out, as a package build does.
import json
import os
import random
import re
import subprocess
import sys
import tempfile

tool, node, modules, snippet = sys.argv[1:5]


def skip(why):
    print("record schema: skipped: " + why)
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


def run(args, **kwargs):
    return subprocess.run([tool] + args, capture_output=True, text=True, **kwargs)


chooser = random.Random(20270104)
kinds = run(["kinds"]).stdout.split()
valid = {kind: [row.split("\t", 1)[1] for row in run(["names", kind]).stdout.splitlines()]
         for kind in kinds + ["status"]}
for kind in kinds:
    valid[kind].append("UnknownValue 2147483647")
valid["status"].append("UnknownValue -1")
valid["time"] = run(["time", "0", "1370088000.25", "-62167219200", "253402300799.999999"]
                    ).stdout.splitlines()
invalid_texts = ["", "Actve", "UnknownValue 1", "UnknownValue 007", "2013-6-1 12:0:0 UTC",
                 "2013-02-29 00:00:00 UTC", "Active\n", " Backup", "a\u0000b", "\u202eActive"]
scalars = [None, 0, 1, -4, 1.5, True, False, "Active"]
not_records = ["not JSON", "[1, 2]", "\"Active\"", "{\"a\": 1", "", "  \t"]

# PATHs, as a map writes them: names, pointers, "*" over arrays, escapes.
path_pool = ["job_state", "job_type", "/start", "/jobs/*/state", "/jobs/*/attempts/*/reason",
             "/times/0", "/times/2", "/m/*/*", "/a~1b/c~0d", "*", "/deep/x/y/z", "/0/name",
             "/list/*", "/obj/*/kind"]


def tokens(path):
    if not path.startswith("/"):
        return [path]
    return [t.replace("~1", "/").replace("~0", "~") for t in path[1:].split("/")]


def value_for(kind):
    roll = chooser.random()
    if roll < 0.45:
        return chooser.choice(valid[kind])
    if roll < 0.7:
        return chooser.choice(invalid_texts + valid[chooser.choice(list(valid))])
    return chooser.choice(scalars + [[], {}, ["Active"]])


def grow(steps, kind):
    """A value for the rest of a path: mostly what it asks for, sometimes
    anything else."""
    if not steps:
        return value_for(kind)
    roll = chooser.random()
    if roll < 0.12:
        return chooser.choice(scalars)
    step = steps[0]
    if step == "*" and roll < 0.8:
        return [grow(steps[1:], kind) for _ in range(chooser.randrange(4))]
    if step.isdigit() and roll < 0.8:
        return [grow(steps[1:], kind) for _ in range(chooser.randrange(4))]
    value = {}
    if roll < 0.9:
        value[step] = grow(steps[1:], kind)
    if chooser.random() < 0.3:
        value["other"] = chooser.choice(scalars)
    return value


def merge(into, other):
    """A record that holds both: the members of other added where absent."""
    if isinstance(into, dict) and isinstance(other, dict):
        for key, value in other.items():
            into[key] = merge(into[key], value) if key in into else value
    return into


def record_for(fields):
    record = {}
    for path, kind in fields:
        steps = tokens(path)
        if chooser.random() < 0.1:
            continue  # absent
        part = grow(steps, kind)
        if isinstance(part, dict):  # the record itself is an object
            record = merge(record, part)
    if chooser.random() < 0.2:
        record["extra"] = chooser.choice(scalars)
    return record


texts_schema = json.loads(run(["schema"]).stdout)
failures = []
compared = 0
index_warning = re.compile(r'^strict mode: "prefixItems" is [0-9]+-tuple')

with tempfile.TemporaryDirectory() as scratch:
    texts_path = os.path.join(scratch, "qvjson.schema.json")
    with open(texts_path, "w", encoding="utf-8") as f:
        json.dump(texts_schema, f)
    for round_number in range(40):
        chosen = chooser.sample(path_pool, chooser.randrange(1, 5))
        fields = [(path, chooser.choice(kinds + ["time", "status"])) for path in chosen]
        map_path = os.path.join(scratch, "map%d.json" % round_number)
        with open(map_path, "w", encoding="utf-8") as f:
            json.dump(dict(fields), f)
        # Lines as a file has them: records, and now and then a line that is
        # not one (not JSON, not an object: invalid to all) or a blank one
        # (no record: valid to all).
        lines = [json.dumps(record_for(fields), ensure_ascii=chooser.random() < 0.5)
                 for _ in range(60)]
        for _ in range(3):
            lines.insert(chooser.randrange(len(lines)), chooser.choice(not_records))
        records = [None if line in not_records else json.loads(line) for line in lines]
        records_path = os.path.join(scratch, "records%d.jsonl" % round_number)
        with open(records_path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        for require in ([], ["--require"]):
            made = run(["schema", "--map", map_path] + require)
            if made.returncode == 2 and "may reach the member" in made.stderr:
                continue  # two PATHs of the pool that meet: not a map
            if made.returncode != 0:
                failures.append("schema --map %s %s: %s" % (fields, require, made.stderr))
                continue
            schema = json.loads(made.stdout)
            schema_path = os.path.join(scratch, "record%d.schema.json" % round_number)
            with open(schema_path, "w", encoding="utf-8") as f:
                f.write(made.stdout)

            checked = run(["validate", "--json", "--map", map_path] + require + [records_path])
            if checked.returncode not in (0, 1):
                failures.append("validate: %s" % checked.stderr)
                continue
            # The findings of lines; the summary and PATHs never matched have no line.
            found = [json.loads(line) for line in checked.stdout.splitlines()]
            by_validate = {f["line"] for f in found if "line" in f}

            resolver = jsonschema.RefResolver("", schema, store={"qvjson.schema.json": texts_schema})
            checker = jsonschema.Draft202012Validator(schema, resolver=resolver)
            by_jsonschema = {number for number, (line, record) in enumerate(zip(lines, records), 1)
                             if line.strip(" \t") and (record is None or not checker.is_valid(record))}

            verdicts = {"validate": by_validate, "jsonschema": by_jsonschema}
            if with_ajv:
                env = dict(os.environ, NODE_PATH=modules)
                ajv = subprocess.run([node, snippet, texts_path, schema_path, records_path],
                                     capture_output=True, text=True, env=env)
                logged = [line for line in ajv.stderr.splitlines() if not index_warning.match(line)]
                if ajv.returncode not in (0, 1) or logged:
                    failures.append("ajv: status %d: %s" % (ajv.returncode, ajv.stderr))
                    continue
                verdicts["ajv"] = {int(line.split(":")[1]) for line in ajv.stdout.splitlines()}
            compared += len(records)
            for number, record in enumerate(records, 1):
                said = {name: number in lines for name, lines in verdicts.items()}
                if len(set(said.values())) != 1:
                    failures.append("map %s %s, record %s: %s" % (
                        json.dumps(dict(fields)), require, json.dumps(record), said))

if compared < 2000:
    failures.append("only %d records compared: the maps of the pool met too often" % compared)
for failure in failures[:20]:
    print(failure)
print("record schema: %d records compared, %d disagreements" % (compared, len(failures)))
sys.exit(1 if failures else 0)
