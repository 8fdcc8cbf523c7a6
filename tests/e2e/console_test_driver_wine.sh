#!/bin/bash
# console_test_driver_wine.sh DRIVER_EXE TOOL_EXE WORK_DIR
#
# Runs the Windows console test driver under Wine in a tmux pane (a real Wine console) and passes
# on its report and exit code. Wine lets the root account write a file whose read-only attribute
# is set, so the failure case gets a MYSTIC.DAT on a read-only file system (a small tmpfs mounted
# read-only) where the machine allows mounting one; elsewhere the driver reports it skipped.
set -u
driver=$1
tool=$2
work=$3
. "$(dirname "$0")/wine-tmux.sh"

windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

read_only=$work/read-only
cleanup() {
  wt_stop
  if mountpoint -q "$read_only"; then umount "$read_only"; fi
}
trap cleanup EXIT
rm -rf "$work/report.txt"
mkdir -p "$read_only"
options=()
if mountpoint -q "$read_only" || mount -t tmpfs -o size=64k tmpfs "$read_only" 2>/dev/null; then
  # The caller count 731 at bytes 9 to 12, as the driver expects.
  mount -o remount,rw "$read_only" &&
    printf 'DEMO\x1a\x00\x01\x02\x03\xdb\x02\x00\x00\x04\x05\x06' >"$read_only/MYSTIC.DAT" &&
    mount -o remount,ro "$read_only" &&
    options=(--read-only-folder "$(windows_path "$read_only")")
fi

wt_start "$work" 80 24 || { echo "FAILED: cannot start tmux"; exit 1; }
wt_run "$work" "$driver" --tool "$(windows_path "$tool")" "${options[@]}" \
  --report "$(windows_path "$work")\\report.txt" || { echo "FAILED: cannot start the driver"; exit 1; }
status=$(wt_wait_exit 540) || { wt_capture; exit 1; }
cat "$work/report.txt" 2>/dev/null || { echo "FAILED: no report"; wt_capture; exit 1; }
exit "$status"
