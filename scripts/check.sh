#!/usr/bin/env bash
# The inner loop while working (`make check`): builds the Linux preset, runs the unit and lifecycle
# tests, then the quick browser specs against the fresh launcher. The whole suite is `make test`.
# Runs that bind port 19743 hold its lock, so two people on one machine take turns.
#
#   CHECK_SPECS  the browser specs to run (default: the list below)
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
LOCK=/tmp/shopmora-19743.lock

# The frame and pages, the record forms and two windows: what most changes to the page script can
# break, in about two minutes. The partial redraws (tables.spec.js) take as long again on their
# own; name them in CHECK_SPECS when working on the tables.
CHECK_SPECS=${CHECK_SPECS:-tests/web/frame.spec.js tests/web/records.spec.js tests/web/sync.spec.js}

cmake --preset linux >/dev/null && cmake --build --preset linux -j "$JOBS" || exit 1
status=0
flock "$LOCK" ctest --preset linux -E '^web-browser$' || status=1
# shellcheck disable=SC2086
flock "$LOCK" env SHOPMORA_BIN=build/shopmora node_modules/.bin/playwright test --project=shared $CHECK_SPECS ||
  status=1
exit $status
