#!/usr/bin/env bash
# Runs the libFuzzer targets of build-asan/fuzz one after another, in one of two modes:
#
#   fuzz/run.sh replay [target...]                   every committed input once: the seeds
#                                                    (fuzz/corpus/<target>) and the inputs of past
#                                                    findings (fuzz/regressions/<target>); the same
#                                                    inputs every run, so it fails only on a fault
#   fuzz/run.sh <seconds per target> [target...]     exploration, niced, from the committed inputs
#                                                    and what earlier runs on this machine found
#                                                    (build-asan/fuzz-corpus/<target>, kept)
#
# With no target named, every target runs. Stops at the first target that fails: the input is left
# in build-asan/fuzz-findings/. A finding is mended, then its input goes to fuzz/regressions/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."

mode=${1:?replay, or seconds per target}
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
  log=$findings/$target.log
  start=$(date +%s)
  # -timeout: one input taking this long counts as a hang; -rss_limit_mb: as a leak or blow-up.
  common=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-")
  committed=("fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && committed+=("fuzz/regressions/$target")
  if [ "$mode" = replay ]; then
    # -runs=0: the given inputs only, nothing mutated.
    "$program" "${common[@]}" -runs=0 "${committed[@]}" >"$log" 2>&1
    status=$?
    kept=""
  else
    corpus=$build/fuzz-corpus/$target
    mkdir -p "$corpus"
    nice "$program" "${common[@]}" -max_total_time="$mode" -dict=fuzz/http.dict \
      "$corpus" "${committed[@]}" >"$log" 2>&1
    status=$?
    kept=", corpus $(ls "$corpus" | wc -l) files"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: ${runs:-?} inputs in $(($(date +%s) - start)) s$kept, exit $status"
  if ((status != 0)); then
    tail -n 40 "$log" >&2
    echo "fuzz: $target found a fault; its input is in $findings/ (log $log)" >&2
    exit 1
  fi
done
