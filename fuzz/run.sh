#!/usr/bin/env bash
# Runs the libFuzzer targets of build-asan/fuzz one after another, each for the given number of
# seconds, niced. Each starts from the seeds in fuzz/corpus/<target> and from what earlier runs on
# this machine found (build-asan/fuzz-corpus/<target>, kept between runs). Stops at the first
# target that finds something: the input is left in build-asan/fuzz-findings/ and the run fails.
#
#   fuzz/run.sh <seconds per target> [target...]     (default: every target)
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?seconds per target}
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_answer fuzz_urlpath fuzz_byterange fuzz_session)
fi

build=build-asan
findings=$build/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

for target in "${targets[@]}"; do
  program=$build/fuzz/$target
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (cmake --preset asan && cmake --build --preset asan)" >&2
    exit 1
  fi
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus"
  log=$findings/$target.log
  start=$(date +%s)
  # -timeout: one input taking this long counts as a hang; -rss_limit_mb: as a leak or blow-up.
  nice "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict=fuzz/http.dict -artifact_prefix="$findings/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: ${runs:-?} inputs in $(($(date +%s) - start)) s, corpus $(ls "$corpus" | wc -l) files, exit $status"
  if ((status != 0)); then
    tail -n 40 "$log" >&2
    echo "fuzz: $target found a fault; its input is in $findings/ (log $log)" >&2
    exit 1
  fi
done
