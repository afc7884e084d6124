# SPDX-License-Identifier: MIT
"""Every text the binding writes validates against the shipped JSON Schema
(python3-jsonschema as the validator): each kind's texts of any code under
its definition, whose codes ($defs/codes) are the codes the binding reads, and the
timestamp texts under "timestamp" where the reader reads them back, and
only there."""

from __future__ import annotations

import json
from typing import Any

import pytest
from hypothesis import given
from hypothesis import strategies as st

import qvjson
from support import INT_MAX, INT_MIN, build_file, require

BASE = "https://example.invalid/records/"
# The first and the last time whose text reads back: of the years -999 and
# 9999, or where time_t has 32 bits, its own ends.
READ_FIRST = qvjson.parse_time("-999-01-01 00:00:00 UTC") or (qvjson.time_range()[0], 0)
READ_LAST = qvjson.parse_time("9999-12-31 23:59:59 UTC") or (qvjson.time_range()[1], 0)


def load_schema() -> Any:
    with open(build_file("QVJSON_SCHEMA"), encoding="utf-8") as f:
        return json.load(f)


def validator(definition: str) -> Any:
    jsonschema = require("jsonschema", "python3-jsonschema")
    schema = load_schema()
    record = {"$id": BASE + "record.json", "$ref": "qvjson.schema.json#/$defs/" + definition}
    try:
        # jsonschema 4.18 and later resolve references through a registry.
        import referencing
        import referencing.jsonschema

        resource = referencing.Resource.from_contents(schema, referencing.jsonschema.DRAFT202012)
        registry = referencing.Registry().with_resource(BASE + "qvjson.schema.json", resource)
        return jsonschema.Draft202012Validator(record, registry=registry)
    except ImportError:
        resolver = jsonschema.RefResolver(
            BASE + "record.json", record, store={BASE + "qvjson.schema.json": schema}
        )
        return jsonschema.Draft202012Validator(record, resolver=resolver)


STEMS = list(qvjson.kinds)
checks = {stem: validator(stem) for stem in [*STEMS, "timestamp"]}


@pytest.mark.parametrize("stem", STEMS)
def test_the_texts_of_codes_near_every_name(stem: str) -> None:
    kind = qvjson.kinds[stem]
    codes = {code + step for code in kind.names for step in range(-3, 4)} | {INT_MIN, INT_MAX}
    for code in codes:
        text = kind.text(code)
        assert checks[stem].is_valid(text), text
    codes = load_schema()["$defs"][stem]["$defs"]["codes"]["const"]
    assert codes == {name.text: kind.parse(name.text) for name in kind.names.values()}


@pytest.mark.parametrize("stem", STEMS)
@given(code=st.integers(INT_MIN, INT_MAX))
def test_the_text_of_any_code(stem: str, code: int) -> None:
    assert checks[stem].is_valid(qvjson.kinds[stem].text(code))


assert READ_FIRST is not None and READ_LAST is not None


@given(
    st.integers(READ_FIRST[0], READ_LAST[0]) | st.integers(*qvjson.time_range()),
    st.integers(0, 999999),
    st.integers(0, 7),
)
def test_timestamp_texts_validate_where_they_read_back(
    seconds: int, micro: int, precision: int
) -> None:
    text = qvjson.format_time(seconds, micro, precision)
    reads_back = READ_FIRST[0] <= seconds <= READ_LAST[0]
    assert checks["timestamp"].is_valid(text) == reads_back, text
