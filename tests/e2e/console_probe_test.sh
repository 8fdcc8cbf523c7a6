#!/bin/bash
# console_probe_test.sh PROBE_EXE WORK_DIR
#
# Runs the console probe under Wine in a tmux pane of 80 x 24 and checks what the Windows console
# port did to the screen: cell writes at exact positions, control bytes shown as single cells,
# one scroll with its fill row, the cursor position, keys read as raw console events with scan
# code and modifiers, and Ctrl+C never ending the program.
set -u
probe=$1
work=$2
. "$(dirname "$0")/wine-tmux.sh"

absent() { ! wt_capture | grep -qF -- "$1"; }

trap wt_stop EXIT
wt_start "$work" 80 24 || { echo "FAILED: cannot start tmux"; exit 1; }

# One run per key: the key, the report line it gives, and the exit code.
run_probe_with_key() {  # KEY REPORT EXIT_CODE
  if ! wt_run "$work" "$probe"; then
    echo "FAILED: cannot start the probe"
    wt_failures=$((wt_failures + 1))
    return 1
  fi
  wt_wait_for READY 90 || { wt_failures=$((wt_failures + 1)); return 1; }
  check "row 0 moved up by the scroll" row_is 0 "INFO w=80 h=24 x=0 y=0"
  check "TAB, CR, LF as one cell each" row_is 1 "CTRL[???]"
  check "full row of cells" row_is 2 "$(printf '0123456789%.0s' 1 2 3 4 5 6 7 8)"
  check "both console modes set, keyboard open" row_is 3 "MODE out=1 in=1 keyboard=1"
  check "READY at column 5 of row 4" row_is 4 "     READY"
  check "bottom row filled by the scroll" row_is 23 "$(printf '#%.0s' $(seq 80))"
  check "nothing left of the dropped top row" absent LOST
  check "cursor at (5, 4)" equals "$(wt_cursor)" "5 4"
  wt_send_keys "$1"
  if wt_wait_for "$2" 30; then echo "ok: $1 gives \"$2\""; else wt_failures=$((wt_failures + 1)); fi
  check "exit code $3" equals "$(wt_wait_exit 30)" "$3"
}

run_probe_with_key x "KEY c=120 scan=45 ctl=0" 120
run_probe_with_key X "KEY c=88 scan=45 ctl=16" 88
# Ctrl+C with processed input off: Windows delivers it as a key with the character 3; Wine in a
# terminal raises the control event instead, which the registered handler reports handled. Either
# way the program goes on to its normal end; only a real Windows console shows the first (the
# Windows console test driver types Ctrl+C as the character 3).
run_probe_with_key C-c "CONTROL EVENT 0" 100

if [ "$wt_failures" -ne 0 ]; then
  echo "$wt_failures check(s) failed"
  exit 1
fi
