#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless each program or shared library given is hardened:
# hardening-check's stack protector, read-only relocations, immediate binding
# and (for programs) PIE.  Fortify is not asked for, as it cannot be seen
# where the compiler knows every bound.  Control-flow protection is looked
# for in the code (ENDBR64 at the entries) instead of in the GNU property
# note, which the linker writes only when every object of the link has it,
# and the C library's start files of some distributions (Debian 12) do not.
#   tests/install/check_hardening.sh FILE...
set -euo pipefail
status=0
for file in "$@"; do
  report=$(hardening-check --nofortify --nocfprotection "$file") || {
    printf '%s\n' "$report" >&2
    status=1
  }
  if [ "$(uname -m)" = x86_64 ] && [ "$(objdump -d --no-show-raw-insn "$file" | grep -c endbr64)" -eq 0 ]; then
    echo "$file: no ENDBR64 instruction: built without -fcf-protection" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "hardened: $*"
exit $status
