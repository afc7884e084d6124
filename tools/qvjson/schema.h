// SPDX-License-Identifier: MIT
// The JSON Schema of the texts the converters write, for readers of the
// records in other languages.
#pragma once

#include "qvjson.hpp"

namespace qvcli {

// One JSON Schema document (draft 2020-12) whose $defs hold a definition
// for each kind under its stem, and one for the timestamp text under
// "timestamp": a record's schema refers to them as
// {"$ref": "qvjson.schema.json#/$defs/job_state"}.  bad_alloc where
// memory is exhausted.
qvjson::json_ptr schema_document();

}  // namespace qvcli
