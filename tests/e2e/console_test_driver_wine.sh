#!/bin/bash
# console_test_driver_wine.sh DRIVER_EXE TOOL_EXE WORK_DIR
#
# Runs the Windows console test driver under Wine in tmux panes (real Wine consoles) and passes on
# its reports and exit code: once in an 80 x 24 console and once in a 120 x 30 one, the window of a
# default Windows 10/11 console, whose new screen buffers are wider than the driver's 80 columns.
# Wine lets the root account write a file whose read-only attribute is set, so the failure case
# gets a MYSTIC.DAT on a read-only file system (a small tmpfs mounted read-only); without one that
# case cannot run and the driver fails.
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
mkdir -p "$read_only"
options=()
if mountpoint -q "$read_only" || mount -t tmpfs -o size=64k tmpfs "$read_only" 2>/dev/null; then
  # The caller count 731 at bytes 9 to 12, as the driver expects.
  mount -o remount,rw "$read_only" &&
    printf 'DEMO\x1a\x00\x01\x02\x03\xdb\x02\x00\x00\x04\x05\x06' >"$read_only/MYSTIC.DAT" &&
    mount -o remount,ro "$read_only" &&
    options=(--read-only-folder "$(windows_path "$read_only")")
fi
[ ${#options[@]} -gt 0 ] || echo "no read-only tmpfs could be mounted: the failure case cannot run"

# run_driver WIDTH HEIGHT: one run of the driver in a console of that size; its exit code.
run_driver() {
  local report=$work/report-$1x$2.txt
  rm -f "$report"
  wt_start "$work" "$1" "$2" || { echo "FAILED: cannot start tmux"; return 1; }
  wt_run "$work" "$driver" --tool "$(windows_path "$tool")" "${options[@]}" \
    --report "$(windows_path "$work")\\$(basename "$report")" ||
    { echo "FAILED: cannot start the driver"; return 1; }
  local status
  status=$(wt_wait_exit 540) || { wt_capture; return 1; }
  echo "== the driver in a $1 x $2 console"
  cat "$report" 2>/dev/null || { echo "FAILED: no report"; wt_capture; return 1; }
  wt_tmux kill-server 2>/dev/null || true
  return "$status"
}

run_driver 80 24
first=$?
run_driver 120 30
second=$?
[ "$first" -eq 0 ] && [ "$second" -eq 0 ]
