#!/usr/bin/env bash
# scripts/run-tests on a small project of its own, whose tests pass, fail,
# crash and skip: each failed test's output is one block under its name, cut
# to its first lines with the file of the whole output named, GoogleTest's
# frame left out; the skipped tests with their reasons; then the list of the
# failed and the summary; and the status is ctest's.
#   check_run_tests.sh SOURCE_DIR WORK_DIR
set -u
source_dir=$1
work=$2
failures=0
fail() { echo "check_run_tests: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
cat >"$work/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.25)
project(run_tests_check NONE)
enable_testing()
add_test(NAME Passes.One COMMAND sh -c "echo fine")
add_test(NAME Long.Story COMMAND sh -c "i=1; while [ $i -le 40 ]; do echo story $i; i=$((i+1)); done; exit 1")
add_test(NAME "Framed.Test/1  # GetParam() = 1" COMMAND sh -c "
  echo 'Running main() from gtest_main.cc'; echo 'Note: Google Test filter = Framed.Test'
  echo '[==========] Running 1 test'; echo '[ RUN      ] Framed.Test'
  echo 'a_test.cpp:7: Failure'; echo 'Expected: 1'
  echo '[  FAILED  ] Framed.Test (0 ms)'; echo ' 1 FAILED TEST'; exit 1")
add_test(NAME Crashes COMMAND sh -c "echo before the crash; kill -SEGV $$")
add_test(NAME Skips.ByStatus COMMAND sh -c "echo 'needs a serial port'; exit 77")
set_tests_properties(Skips.ByStatus PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Skips.InGoogleTest COMMAND sh -c "echo 'a_test.cpp:3: Skipped'; echo 'no terminal here'; echo '[  SKIPPED ] x'")
set_tests_properties(Skips.InGoogleTest PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
END
cat >>"$work/CMakeLists.txt" <<'END'
# The first tests wait for the last: the order in which tests end is not that
# of their numbers, which ctest's log goes by.
set_tests_properties(Passes.One PROPERTIES DEPENDS Skips.InGoogleTest)
set_tests_properties(Long.Story PROPERTIES DEPENDS Crashes)
END
cmake -S "$work" -B "$work/build" >/dev/null || { echo "check_run_tests: the project did not configure" >&2; exit 1; }
report=$("$source_dir/scripts/run-tests" "$work/build")
status=$?
[ "$status" -ne 0 ] || fail "status 0 after failed tests"

# The report's lines from the first FAILED on, the progress lines before them.
failed_dir=$work/build/Testing/failed
expected="FAILED  Crashes (Exception: SegFault)
    before the crash
    the whole output: $failed_dir/Crashes.log
FAILED  Framed.Test/1  # GetParam() = 1 (Failed)
    a_test.cpp:7: Failure
    Expected: 1
    the whole output: $failed_dir/Framed.Test_1_GetParam_1.log
FAILED  Long.Story (Failed)
$(for i in $(seq 1 15); do echo "    story $i"; done)
    ... 25 more lines; the whole output: $failed_dir/Long.Story.log
skipped  Skips.ByStatus: needs a serial port
skipped  Skips.InGoogleTest: no terminal here
The 3 failed tests:
  Crashes
  Framed.Test/1  # GetParam() = 1
  Long.Story
6 tests: 1 passed, 3 failed, 2 skipped
Each failed test's whole output is in $failed_dir"
got=$(sed -n '/^FAILED/,$p' <<<"$report")
[ "$got" = "$expected" ] || fail "the report differs (< expected, > printed):
$(diff <(echo "$expected") <(echo "$got"))"
grep -q '^ *100%  6 of 6 run, 3 failed$' <<<"$report" || fail "no line for the end of the run: $report"
[ "$(wc -l <"$failed_dir/Long.Story.log")" -eq 40 ] || fail "the file of a failed test's output does not hold all of it"
grep -qx '\[ RUN      \] Framed.Test' "$failed_dir/Framed.Test_1_GetParam_1.log" ||
  fail "the file of a failed test's output lacks GoogleTest's frame"
grep -q "story 40" "$work/build/Testing/test-log.txt" || fail "the whole log lacks a test's output"

# A build with no tests is no success.
mkdir -p "$work/empty"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(none NONE)\nenable_testing()\n' >"$work/empty/CMakeLists.txt"
cmake -S "$work/empty" -B "$work/empty/build" >/dev/null
"$source_dir/scripts/run-tests" "$work/empty/build" >/dev/null 2>&1 && fail "a build without tests passed"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
echo "run-tests: each failed test's output in one block under its name, the failed listed at the end"
