#!/bin/bash
# run_in_wine_console.sh TEST_EXE WORK_DIR
#
# Runs a GoogleTest executable under Wine in a tmux pane, where Wine gives it a working console
# (outside a terminal its console calls fail), and passes on its result: the XML report's
# failures on standard output, and its exit code.
set -u
test_exe=$1
work=$2
. "$(dirname "$0")/wine-tmux.sh"

trap wt_stop EXIT
mkdir -p "$work"
report=$work/report.xml
rm -f "$report"
wt_start "$work" 80 24 || { echo "FAILED: cannot start tmux"; exit 1; }
wt_run "$work" "$test_exe" "--gtest_output=xml:Z:$(realpath "$work" | tr / '\\')\\report.xml" ||
  { echo "FAILED: cannot start $test_exe"; exit 1; }
status=$(wt_wait_exit 240) || { wt_capture; exit 1; }
[ -f "$report" ] || { echo "FAILED: no report"; wt_capture; exit 1; }
grep -o '<testcase name="[^"]*"\|<failure message="[^"]*"' "$report"
echo "exit code $status"
exit "$status"
