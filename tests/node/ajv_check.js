// SPDX-License-Identifier: MIT
// ajv's verdicts on texts under the definitions of a JSON Schema, as a
// record's schema refers to them: {"$ref": "qvjson.schema.json#/$defs/KIND"}.
// ajv in its default strict mode, with no options: a warning it logs, as it
// does for a keyword that strict mode frowns on, fails the run.
//   node ajv_check.js MODULES_DIR SCHEMA CASES
// CASES: a JSON object {"KIND": [text, ...], ...}; prints one JSON object of
// the same keys, with a boolean for each text.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, schemaPath, casesPath] = process.argv.slice(2);
const Ajv2020 = require(path.resolve(modules, 'ajv', 'dist', '2020')).default;

// ajv logs through the console; what it says is kept to be judged.
const logged = [];
for (const level of ['log', 'warn', 'error']) {
  console[level] = (...args) => logged.push(args.join(' '));
}
const ajv = new Ajv2020();
ajv.addSchema(JSON.parse(fs.readFileSync(schemaPath, 'utf8')));
const cases = JSON.parse(fs.readFileSync(casesPath, 'utf8'));
const verdicts = {};
for (const [kind, texts] of Object.entries(cases)) {
  const validate = ajv.compile({$ref: 'qvjson.schema.json#/$defs/' + kind});
  verdicts[kind] = texts.map((text) => validate(text));
}
if (logged.length > 0) {
  process.stderr.write('ajv logged:\n' + logged.join('\n') + '\n');
  process.exit(1);
}
process.stdout.write(JSON.stringify(verdicts));
