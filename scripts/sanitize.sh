#!/usr/bin/env bash
# The sanitizer part of `make test`: builds the presets asan and tsan (build-asan, build-tsan; only
# what their runs need), runs their tests, then replays every committed fuzz input once (seeds and
# past findings; exploration is `make fuzz`). Every step prints its duration; the exit status is 1
# when any step failed.
#
#   JOBS          parallel compile jobs (default: the number of cores)
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
status=0

step() {
  local name=$1 start=$SECONDS rc
  shift
  "$@"
  rc=$?
  echo "sanitize: $name: $((SECONDS - start)) s$( ((rc)) && echo ', FAILED')"
  return $rc
}
build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"; }

# AddressSanitizer with UndefinedBehaviorSanitizer: unit, server and lifecycle tests.
if step "asan build" build asan; then
  step "asan tests" ctest --preset asan || status=1
  asan_built=1
else
  status=1
  asan_built=0
fi
# ThreadSanitizer: the HTTP server tests.
if step "tsan build" build tsan; then
  step "tsan tests" ctest --preset tsan || status=1
else
  status=1
fi
# The fuzzers (built with asan) over the committed inputs: the same inputs every run.
if ((asan_built)); then
  step "fuzz replay" fuzz/run.sh replay || status=1
fi
exit $status
