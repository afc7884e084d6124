// SPDX-License-Identifier: MIT
// The JSON Schema of the texts the converters write, for readers of the
// records in other languages.
#pragma once

#include "fieldmap.h"

#include "qvjson.hpp"

#include <vector>

namespace qvcli {

// One JSON Schema document (draft 2020-12) whose $defs hold a definition
// for each kind under its stem, and one for the timestamp text under
// "timestamp": a record's schema refers to them as
// {"$ref": "qvjson.schema.json#/$defs/job_state"}.  bad_alloc where
// memory is exhausted.
qvjson::json_ptr schema_document();

// The greatest array index that a PATH of a record's schema may hold: each
// index k is written as k+1 entries of "prefixItems".
constexpr std::size_t record_schema_index_max = 4096;

// A JSON Schema document (draft 2020-12) of a record under fields, with
// the verdict of `validate`: the record a JSON object; each member that a
// field reaches valid for its kind, a null member valid and an absent one
// too, unless require; "*" over an array as "items".  Each kind refers to
// schema_document()'s $defs through its $id.  The path of each field is
// checked by the caller against record_schema_index_max.
qvjson::json_ptr record_schema(const std::vector<Field> &fields, bool require);

}  // namespace qvcli
