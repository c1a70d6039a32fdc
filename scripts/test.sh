#!/usr/bin/env bash
# Runs the whole suite: the Linux build's ctest (unit, lifecycle and browser tests), then the
# Windows build's ctest under Wine. ctest's summary of the last run is the last thing printed.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
ctest --preset linux || status=1
# Sanitizer builds and their tests, and short fuzz runs (scripts/sanitize.sh).
scripts/sanitize.sh || status=1
# The Windows build's tests run its .exe files under Wine.
if command -v wine >/dev/null; then
  ctest --preset windows || status=1
else
  echo "test: wine is missing; run scripts/setup.sh" >&2
  status=1
fi
exit $status
