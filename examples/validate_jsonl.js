// SPDX-License-Identifier: MIT
// Checks a JSON Lines file with ajv, a line at a time, against the schema
// that `qvjson schema --map MAP` wrote; prints FILE:LINE: and ajv's errors
// for each record that is not valid.  Exit status 1 when one is not.
//   node validate_jsonl.js /usr/share/qvjson/qvjson.schema.json record.schema.json records.jsonl
'use strict';
const fs = require('fs');
const readline = require('readline');
const Ajv2020 = require('ajv/dist/2020').default;

const [texts, record, file] = process.argv.slice(2);
const ajv = new Ajv2020();
ajv.addSchema(JSON.parse(fs.readFileSync(texts, 'utf8')));
const validate = ajv.compile(JSON.parse(fs.readFileSync(record, 'utf8')));
let number = 0;
let invalid = 0;
const lines = readline.createInterface({input: fs.createReadStream(file), crlfDelay: Infinity});
lines.on('line', (line) => {
  number += 1;
  if (/^[ \t\r\f\v]*$/.test(line)) return;  // blank: not a record, as qvjson reads it
  let why;
  try {
    why = validate(JSON.parse(line)) ? null : ajv.errorsText(validate.errors);
  } catch (error) {
    why = 'not a record: ' + error.message;
  }
  if (why !== null) {
    invalid += 1;
    console.log(`${file}:${number}: ${why}`);
  }
});
lines.on('close', () => process.exit(invalid === 0 ? 0 : 1));
