#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them, side by side, for SECONDS over
# its seed corpus. The seeds are copied into the build folder first; what the
# fuzzer adds stays there, and so do the inputs that fail (fuzz-artifacts/).
#   fuzz/run-brief.sh SECONDS        (BUILD=build-fuzz by default)
# Needs clang and its libFuzzer runtime: scripts/install-deps fuzz.
# Exits non-zero when a target finds a failing input or does not build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run-brief.sh SECONDS}
build=${BUILD:-build-fuzz}
targets=(fuzz_line_entry fuzz_number_reading fuzz_text_reading fuzz_field_reader)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp -p fuzz/corpus/"$target"/* "$corpus"/
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    status=1
    echo "== $target FAILED; the end of $build/$target.log:"
    tail -n 40 "$build/$target.log"
  fi
done

echo "Executions in $seconds s each:"
for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -n 1)
  printf '  %-22s %s\n' "$target" "${runs:-?}"
done
exit "$status"
