#!/bin/bash
# tool_wine_test.sh TOOL_EXE HOLDER_EXE WORK_DIR
#
# Runs the Windows tool (either build) under Wine in tmux panes (a real Wine console) and checks
# the screen, the exit code and the caller-count bytes of MYSTIC.DAT after each run: a normal run
# with an argument, a missing file, the pause answered by typed keys (and the processor time the
# waiting tool uses), and a sharing violation while another process holds the file open without
# sharing; the help, version and show requests, which change nothing, and words that only look
# like one, which are command tails.
set -u
tool=$1
holder=$2
work=$3
. "$(dirname "$0")/wine-tmux.sh"

# Rows counted from the banner line: once the program has ended, tmux's own "Pane is dead"
# line may have scrolled the pane up by one row.
banner_row() { wt_capture | grep -nF -- "$banner" | head -n 1 | cut -d: -f1; }
line_is() {  # line_is OFFSET TEXT: the row OFFSET rows below the banner line
  local at=$(($(banner_row) - 1 + $1))
  [ "$at" -ge 0 ] && row_is "$at" "$2"
}
count_bytes() { od -An -tx1 -j9 -N4 "$1" | tr -s ' ' | sed 's/^ //'; }

# Processor time, in clock ticks, used so far by the processes of the tool running in folder $1
# (Wine's process for it, under QEMU the emulator running it), as Linux counts it: Wine's own
# GetProcessTimes answers 0 for another process, so the console test driver cannot see it here.
tool_ticks() {
  local folder proc ticks=0
  folder=$(realpath "$1")
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$folder" ] || continue
    tr '\0' ' ' <"$proc/cmdline" 2>/dev/null | grep -q "$(basename "$tool")" || continue
    ticks=$((ticks + $(awk '{ print $14 + $15 }' "$proc/stat" 2>/dev/null || echo 0)))
  done
  echo "$ticks"
}
# idle_at_pause FOLDER: over 2 s of waiting for a key the tool uses less than 2 % of a processor.
idle_at_pause() {
  local before after used hz
  hz=$(getconf CLK_TCK)
  before=$(tool_ticks "$1")
  sleep 2
  after=$(tool_ticks "$1")
  used=$(((after - before) * 1000 / hz))
  [ "$used" -lt 40 ] || { echo "  $used ms of processor time over 2 s, want under 40 ms"; false; }
}

banner=" Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT"

new_dir() {  # new_dir NAME [COUNT BYTES as printf escapes]: a BBS directory, with a data file
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ $# -ge 2 ]; then printf "DEMO\\x1a\\x00\\x01\\x02\\x03$2\\x04\\x05\\x06" >"$dir/MYSTIC.DAT"; fi
  echo "$dir"
}

trap wt_stop EXIT
wt_start "$work" 80 24 || { echo "FAILED: cannot start tmux"; exit 1; }

# A normal run with an argument. The Wine console starts blank with the cursor at (0, 0).
dir=$(new_dir normal '\xdb\x02\x00\x00')
wt_run "$dir" "$tool" 250
wt_wait_for "terminated {" 90
check "exit code 0" equals "$(wt_wait_exit 30)" 0
check "argument echo" line_is 1 "-=> Args specified [ 250 ] val =  250"
check "old count" line_is 2 "-=> Existing Caller Count =  731"
check "new count" line_is 3 "-=> Mystic Caller Count set to 250"
check "termination line" line_is 4 " Dunrovik v1.0.G terminated { Ok }"
check "count bytes hold 250" equals "$(count_bytes "$dir/MYSTIC.DAT")" "fa 00 00 00"
check "rest of the file unchanged" equals "$(head -c 9 "$dir/MYSTIC.DAT" | od -An -tx1 | tr -s ' ')" \
  " 44 45 4d 4f 1a 00 01 02 03"

# No data file: the not-found report, exit code 2, nothing created.
dir=$(new_dir missing)
wt_run "$dir" "$tool" 5
wt_wait_for "terminated {" 90
check "exit code 2" equals "$(wt_wait_exit 30)" 2
check "not-found report" line_is 1 '*** Error: File .\Mystic.Dat not found'
check "termination line with Err 2" line_is 2 " Dunrovik v1.0.G terminated { Err 2 }"
check "no file created" equals "$(ls -A "$dir")" ""

# The pause, answered by typed keys: only Enter ends the wait; Backspace erases.
dir=$(new_dir pause '\x07\x00\x00\x00')
wt_run "$dir" "$tool" 12 /p
wt_wait_for "Press any key to continue" 90
check "the waiting tool sleeps" idle_at_pause "$dir"
wt_send_keys a b x BSpace c
wt_wait_for "abc" 30
check "blank first row (the console starts at its top-left cell)" row_is 0 ""
check "banner line" row_is 1 "$banner"
check "prompt row" row_is 5 "-=> Press any key to continue ..."
check "typed line echoed, Backspace erased" row_is 6 "abc"
check "cursor after the typed text" equals "$(wt_cursor)" "3 6"
wt_send_keys Enter
wt_wait_for "terminated {" 30
check "exit code 0 after the pause" equals "$(wt_wait_exit 30)" 0
check "termination after Enter" line_is 6 " Dunrovik v1.0.G terminated { Ok }"
check "count bytes hold 12" equals "$(count_bytes "$dir/MYSTIC.DAT")" "0c 00 00 00"

# Another process holds the file open without sharing: abend 70, file unchanged.
dir=$(new_dir shared '\x11\x22\x33\x44')
before=$(od -An -tx1 "$dir/MYSTIC.DAT")
wt_run "$dir" "$holder" MYSTIC.DAT
wt_wait_for HOLDING 90
holder_pane=$WT_PANE
wt_run "$dir" "$tool" 99
wt_wait_for "terminated {" 90
check "exit code 70" equals "$(wt_wait_exit 30)" 70
check "abend report" line_is 2 "*** ABend 70 : Permission denied"
check "no count lines; termination with Err 70" line_is 3 " Dunrovik v1.0.G terminated { Err 70 }"
check "file unchanged" equals "$(od -An -tx1 "$dir/MYSTIC.DAT")" "$before"
wt_tmux send-keys -t "$holder_pane" Enter

# The requests, the same in both builds: the dash forms exactly so, the slash forms in any case,
# as the first word of the tail. Help and version print their text on standard output, the show
# request the count; each ends with 0 and leaves the file byte for byte as it was. Run with
# standard output and error in files (a Wine console may end before it has drawn a short answer).
# (The unit tests of the requests run every form and near miss through process start.)
answer() {  # answer DIR ARGS...: runs the tool in DIR; prints its exit code, stdout, stderr
  local dir=$1 status
  shift
  (cd "$dir" && "$WT_LAUNCHER" "$(realpath "$tool")" "$@" >"$work/out.txt" 2>"$work/err.txt")
  status=$?
  printf '%s|%s|%s' "$status" "$(tr -d '\r' <"$work/out.txt" | head -n 1)" \
    "$(tr -d '\r' <"$work/err.txt")"
}
usage="Usage: dunrovik [number] [/P]"
version="Dunrovik v1.0.G (package 1.0.0)"
set -f  # the tails are words, not file name patterns
for case in "/? /P|$usage" "-? 250|$usage" "/HELP|$usage" "/h|$usage" "--help|$usage" \
  "-help|$usage" "-h|$usage" "/v|$version" "/V 7|$version" "--version|$version" \
  "-V|$version" "-v|$version" "/S|731" "/s|731" "-s|731" "--show 5 /P|731"; do
  tail=${case%%|*}
  dir=$(new_dir request '\xdb\x02\x00\x00')
  before=$(od -An -tx1 "$dir/MYSTIC.DAT")
  check "$tail: exit code 0, the answer on standard output" equals "$(answer "$dir" $tail)" \
    "0|${case#*|}|"
  check "$tail: file unchanged" equals "$(od -An -tx1 "$dir/MYSTIC.DAT")" "$before"
done
# The show request's failures: the run's numbers, the report on standard error.
dir=$(new_dir show-missing)
check "show without a file: exit code 2 and the report" equals "$(answer "$dir" /s)" \
  '2||*** Error: File .\Mystic.Dat not found'
check "show without a file: nothing created" equals "$(ls -A "$dir")" ""
dir=$(new_dir show-held '\x11\x22\x33\x44')
before=$(od -An -tx1 "$dir/MYSTIC.DAT")
wt_run "$dir" "$holder" MYSTIC.DAT
wt_wait_for HOLDING 90
holder_pane=$WT_PANE
check "show of a file held without sharing: exit code 70 and the report" \
  equals "$(answer "$dir" -s)" '70||*** ABend 70 : Permission denied'
check "show of a held file: file unchanged" equals "$(od -An -tx1 "$dir/MYSTIC.DAT")" "$before"
wt_tmux send-keys -t "$holder_pane" Enter
# Near misses run as tails: no number at the start, count zero.
for tail in "/??" "help" "-hx" "/P"; do
  dir=$(new_dir near-miss '\xdb\x02\x00\x00')
  wt_run "$dir" "$tool" $tail
  if [ "$tail" = /P ]; then  # the pause switch alone: a run that waits for Enter
    wt_wait_for "Press any key to continue" 90
    wt_send_keys Enter
  fi
  wt_wait_for "terminated {" 90
  check "$tail: exit code 0" equals "$(wt_wait_exit 30)" 0
  check "$tail: count reset" equals "$(count_bytes "$dir/MYSTIC.DAT")" "00 00 00 00"
done
set +f

if [ "$wt_failures" -ne 0 ]; then
  echo "$wt_failures check(s) failed"
  exit 1
fi
echo "all tool checks passed under Wine"
