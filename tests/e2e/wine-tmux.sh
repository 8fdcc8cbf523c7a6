# wine-tmux.sh: run Windows console programs under Wine inside tmux panes, drive them with
# keys and read their screens. Source it from a bash script:
#
#   . tests/e2e/wine-tmux.sh
#   wt_start "$work_dir" 80 24        # private tmux server; shared wineserver for $WINEPREFIX
#   wt_run "$work_dir" probe.exe ARGS # new pane (a window of its own) running the program
#   wt_wait_for "READY" 60            # poll the pane until the text shows (seconds)
#   wt_send_keys x                    # tmux send-keys syntax: literal text, Enter, C-c, ...
#   wt_capture                        # the pane's rows on stdout
#   wt_cursor                         # "X Y" of the pane's cursor
#   status=$(wt_wait_exit 30)         # the program's exit code once it has ended
#   wt_stop                           # tmux server gone; wineserver stopped if we started it
#
# Environment:
#   WINEPREFIX       the Wine prefix (default: $work_dir/wineprefix of wt_start)
#   WINEARCH         win32 for 32-bit programs (a 32-bit prefix and the 32-bit loader)
#   WT_KEEP_SERVER   non-empty: the wineserver belongs to someone else (a CTest fixture); it is
#                    started if needed but never stopped here
#   WINE_LOADER      the Wine loader (default: cmake/run-under-wine.sh's choice)
#   WINE_SERVER      the Wine server (default: Debian's; the 64-bit server serves 32-bit programs too)
#
# Each program runs in its own tmux window of the same size, which stays after the program ends
# (remain-on-exit) so that its screen and exit code can still be read. wt_run makes it the
# current pane for the other functions.

if [ -z "${WINE_SERVER:-}" ]; then
  if [ -x /usr/lib/wine/wineserver64 ]; then WINE_SERVER=/usr/lib/wine/wineserver64; else WINE_SERVER=wineserver; fi
fi

# Programs start through the build's Wine launcher, which picks the loader for $WINEARCH and keeps
# Wine's start-up from failing on an unlucky address-space layout.
WT_LAUNCHER=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/run-under-wine.sh

WT_SOCKET=
WT_DIR=
WT_EXIT_FILE=
WT_PANE=
WT_RUNS=0
WT_OWN_SERVER=

wt_tmux() { tmux -S "$WT_SOCKET" -f /dev/null "$@"; }

# wt_start WORK_DIR [WIDTH HEIGHT]
wt_start() {
  local dir=$1 width=${2:-80} height=${3:-24}
  mkdir -p "$dir"
  export WINEPREFIX=${WINEPREFIX:-$dir/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  mkdir -p "$WINEPREFIX"
  if [ -z "${WT_KEEP_SERVER:-}" ]; then WT_OWN_SERVER=1; fi
  "$WINE_SERVER" -p </dev/null >/dev/null 2>&1 || true
  WT_DIR=$dir
  WT_SOCKET=$dir/tmux.sock
  wt_tmux kill-server 2>/dev/null || true
  # The idle window keeps the server alive between runs, whatever the login shell does.
  # (window-size manual is avoided: tmux 3.3a crashes on new-window -d with it.)
  wt_tmux new-session -d -s wt -x "$width" -y "$height" -n idle sleep infinity \; \
    set-option -g remain-on-exit on \; \
    set-option -g default-size "${width}x${height}" \; \
    set-option -g history-limit 0 || return 1
}

# wt_run DIR PROGRAM [ARGS...]: runs PROGRAM under Wine with DIR as its current directory.
wt_run() {
  local dir=$1
  shift
  # The program's own path stays valid after the change of directory.
  if [ -f "$1" ]; then set -- "$(realpath "$1")" "${@:2}"; fi
  WT_RUNS=$((WT_RUNS + 1))
  # The exit code goes to a file of its own: tmux does not always learn a program's exit status
  # when Wine's processes close the terminal before the program has been reaped. The shell that
  # writes it survives Ctrl+C (a trap, which the program does not inherit as "ignored").
  WT_EXIT_FILE=$WT_DIR/exit-$WT_RUNS
  rm -f "$WT_EXIT_FILE"
  wt_tmux new-window -d -t wt -n "run$WT_RUNS" -c "$dir" -- \
    env WINEPREFIX="$WINEPREFIX" WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" \
    ${WINEARCH:+WINEARCH="$WINEARCH"} ${WINE_LOADER:+WINE_LOADER="$WINE_LOADER"} \
    sh -c 'trap : INT QUIT; "$@"; echo $? >"$0.part" && mv "$0.part" "$0"' \
    "$WT_EXIT_FILE" "$WT_LAUNCHER" "$@" ||
    return 1
  WT_PANE="wt:run$WT_RUNS"
}

# wt_send_keys KEYS...: types into the current pane once Wine's console has put the pane's
# terminal in raw mode (for at most 10 s): Wine may draw a program's first output while the
# terminal is still in canonical mode, where the kernel turns a typed CR into LF (a lost Enter).
wt_send_keys() {
  local tty deadline=$(($(date +%s) + 10))
  tty=$(wt_tmux display-message -p -t "$WT_PANE" '#{pane_tty}')
  while [ "$(date +%s)" -le "$deadline" ] &&
    stty -F "$tty" -a 2>/dev/null | grep -qE '(^| )icanon( |$)'; do
    sleep 0.05
  done
  wt_tmux send-keys -t "$WT_PANE" "$@"
}

wt_capture() { wt_tmux capture-pane -p -t "$WT_PANE"; }

wt_cursor() { wt_tmux display-message -p -t "$WT_PANE" '#{cursor_x} #{cursor_y}'; }

# wt_wait_for TEXT [SECONDS]: succeeds once TEXT (a fixed string) shows in the pane; on timeout
# prints the pane to stderr and fails.
wt_wait_for() {
  local text=$1 seconds=${2:-30}
  local deadline=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -le "$deadline" ]; do
    if wt_capture | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "wt_wait_for: \"$text\" did not show within ${seconds}s; pane:" >&2
  wt_capture >&2
  return 1
}

# wt_wait_exit [SECONDS]: prints the exit code of the current pane's program once it has ended;
# fails on timeout.
wt_wait_exit() {
  local seconds=${1:-30}
  local deadline=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -le "$deadline" ]; do
    if [ -f "$WT_EXIT_FILE" ]; then
      # tmux marks the pane dead right after; callers may read the screen before or after.
      cat "$WT_EXIT_FILE"
      return 0
    fi
    sleep 0.1
  done
  echo "wt_wait_exit: program still running after ${seconds}s" >&2
  return 1
}

wt_stop() {
  if [ -n "$WT_SOCKET" ]; then wt_tmux kill-server 2>/dev/null || true; fi
  if [ -n "$WT_OWN_SERVER" ]; then "$WINE_SERVER" -k 2>/dev/null || true; fi
  WT_SOCKET=
  WT_PANE=
}

# Checks for test scripts: check DESCRIPTION COMMAND... runs the command, prints "ok:" or
# "FAILED:" and counts failures in wt_failures; the predicates print what they saw when false.
wt_failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; wt_failures=$((wt_failures + 1)); fi
}
row() { wt_capture | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }  # row Y, without trailing blanks
row_is() { [ "$(row "$1")" = "$2" ] || { echo "  row $1: \"$(row "$1")\", want \"$2\""; false; }; }
equals() { [ "$1" = "$2" ] || { echo "  got \"$1\", want \"$2\""; false; }; }
