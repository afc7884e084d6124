#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The shipped JSON Schema against an independent validator (python3-jsonschema):
# it is a valid draft 2020-12 schema; every name of tests/data/<kind>.tsv and
# the unknown-value forms of codes without a name validate under their kind,
# with the code of each name kept under $defs/codes; misspelt names and the
# forms the reader takes but no writer writes do not; every
# text the writers give for a sample of times validates as a timestamp and
# reads back, malformed times do not.  A record's schema refers to the
# definitions as the tool's help says, by a relative $ref.
#   tests/schema_test.py SCHEMA TOOL DATA_DIR
import json
import random
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("schema: skipped: python3 has no jsonschema (install python3-jsonschema)")
    sys.exit(77)

schema_path, tool, data_dir = sys.argv[1:4]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
failures = []


def fail(message):
    failures.append(message)


jsonschema.Draft202012Validator.check_schema(schema)
printed = json.loads(subprocess.run([tool, "schema"], check=True, capture_output=True).stdout)
if printed != schema:
    fail("the shipped file is not what `qvjson schema` prints")

base = "https://example.invalid/records/"
try:
    # jsonschema 4.18 and later resolve references through a registry.
    import referencing
    import referencing.jsonschema

    resource = referencing.Resource.from_contents(schema, referencing.jsonschema.DRAFT202012)
    registry = referencing.Registry().with_resource(base + "qvjson.schema.json", resource)

    def validator(definition):
        record = {"$id": base + "record.json", "$ref": "qvjson.schema.json#/$defs/" + definition}
        return jsonschema.Draft202012Validator(record, registry=registry)

except ImportError:
    def validator(definition):
        record = {"$id": base + "record.json", "$ref": "qvjson.schema.json#/$defs/" + definition}
        resolver = jsonschema.RefResolver(base + "record.json", record,
                                          store={base + "qvjson.schema.json": schema})
        return jsonschema.Draft202012Validator(record, resolver=resolver)

kinds = subprocess.run([tool, "kinds"], check=True, capture_output=True, text=True).stdout.split()
if sorted(schema["$defs"]) != sorted(kinds + ["status", "timestamp"]):
    fail("the definitions are not the kinds, status and the timestamp: %s"
         % sorted(schema["$defs"]))

for kind in kinds:
    check = validator(kind)
    names = {}
    with open("%s/%s.tsv" % (data_dir, kind), encoding="utf-8") as f:
        for line in f.read().splitlines():
            code, name = line.split("\t", 1)
            names.setdefault(name, int(code))
    for name, code in names.items():
        if not check.is_valid(name):
            fail("%s: the name %r does not validate" % (kind, name))
        codes = schema["$defs"][kind]["$defs"]["codes"]["const"]
        if codes.get(name) != code:
            fail("%s: $defs/codes gives %r for %r, the data %d" % (kind, codes.get(name), name, code))
    for text in ["UnknownValue 99", "UnknownValue -2147483648", "UnknownValue 2147483647"]:
        if not check.is_valid(text):
            fail("%s: %r does not validate" % (kind, text))
    misspelt = [n.lower() for n in names] + [n.upper() for n in names] + \
        [n + " " for n in names] + [" " + n for n in names] + [n[:-1] for n in names if n]
    misspelt += ["UnknownValue", "unknownvalue 5", "UnknownValue 7 ", "UnknownValue 12abc",
                 "UnknownValue 0x10", "", 5, None, "UnknownValue +7", "UnknownValue  7",
                 "UnknownValue ", "UnknownValue 4294967297", "UnknownValue 2147483648",
                 "UnknownValue 99\n"]
    # A code with a name is written as its name, never as its unknown-value form.
    misspelt += ["UnknownValue %d" % code for code in names.values()]
    for text in misspelt:
        if text not in names and check.is_valid(text):
            fail("%s: the misspelt %r validates" % (kind, text))

# The writers' texts for a sample of times at every precision, the same
# times read back by the reader.
check = validator("timestamp")
chooser = random.Random(20130601)
times = ["0", "-1", "1370088000.25", "-62167219200", "253402300799.999999", "-30610224000"]
times += ["%d.%06d" % (chooser.randrange(-62167219200, 253402300800), chooser.randrange(10 ** 6))
          for _ in range(2000)]
# Where the tool's time_t has 32 bits (i386, armhf), it refuses the times
# beyond it: the times it holds are written.
wide_time_t = subprocess.run([tool, "time", "2147483648"], capture_output=True).returncode == 0
if not wide_time_t:
    times = [t for t in times if -2 ** 31 <= float(t) < 2 ** 31]
for precision in range(0, 8):
    texts = subprocess.run([tool, "time", "--precision", str(precision)], input="\n".join(times),
                           check=True, capture_output=True, text=True).stdout.splitlines()
    for text in texts:
        if not check.is_valid(text):
            fail("the writer's %r does not validate" % text)
    back = subprocess.run([tool, "parse-time", "--strict"], input="\n".join(texts),
                          capture_output=True, text=True)
    if back.returncode != 0:
        fail("the writer's texts do not all read back: " + back.stderr[:200])

malformed = ["2013-06-01 12:00:00", "2013-06-01T12:00:00 UTC", "2013-06-01 12:00:00 GMT",
             "2013-13-01 00:00:00 UTC", "2013-00-01 00:00:00 UTC", "2013-06-32 00:00:00 UTC",
             "2013-06-01 24:00:00 UTC", "2013-06-01 12:60:00 UTC", "2013-06-01 23:59:60 UTC",
             "2013-6-1 12:0:0 UTC", "2013-06-01 12:00:00.1234567 UTC", "2013-06-01 12:00:00. UTC",
             "2013-06-01 12:00:00 UTC ", " 2013-06-01 12:00:00 UTC", "10000-01-01 00:00:00 UTC",
             "2013-06-01  12:00:00 UTC", "2013-06-01 12:00:00.-5 UTC", "", 1370088000]
for text in malformed:
    if check.is_valid(text):
        fail("the malformed time %r validates" % (text,))
# A time after the year 9999 has a text that does not read back (where
# time_t holds it).
if wide_time_t:
    late = subprocess.run([tool, "time", "253402300800"], check=True, capture_output=True,
                          text=True).stdout.strip()
    if check.is_valid(late):
        fail("%r validates, but does not read back" % late)

for message in failures:
    print("schema: " + message)
if failures:
    sys.exit(1)
print("schema: valid draft 2020-12; %d kinds and the timestamp agree with the converters"
      % len(kinds))
