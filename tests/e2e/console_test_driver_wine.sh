#!/bin/bash
# console_test_driver_wine.sh DRIVER_EXE TOOL_EXE WORK_DIR [STAND_IN_EXE]
#
# Runs the Windows console test driver under Wine in tmux panes (real Wine consoles) and passes on
# its reports and exit code: once in an 80 x 24 console and once in a 120 x 30 one, the window of a
# default Windows 10/11 console, whose new screen buffers are wider than the driver's 80 columns.
# Then on systems of other languages (Wine prefixes of their own under locales that
# scripts/install-deps builds): Russian and Polish (OEM code pages 866 and 852, one byte per
# character), and with the 64-bit build Japanese, Simplified Chinese and Korean (932, 936 and 949,
# whose lead bytes pair with the byte after them; the 32-bit build runs the same code there, so
# its runs are left out unless DRIVER_ALL_LANGUAGES is set). On each it must pass the tool and
# fail STAND_IN_EXE, a tool that shows code page 437's glyphs on a UTF-8 console.
# Wine lets the root account write a file whose read-only attribute is set, so the failure case
# gets a MYSTIC.DAT on a read-only file system (a small tmpfs mounted read-only); without one that
# case cannot run and the driver fails.
set -u
driver=$1
tool=$2
work=$3
stand_in=${4:-}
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

# run_driver_in LOCALE TOOL: one run in an 80 x 24 console of a system of that language, in a
# Wine prefix (and so a wineserver) of its own; its exit code.
run_driver_in() {
  local locale=$1
  # A missing locale falls back to ASCII (LOCPATH may name a folder of locales built elsewhere).
  if [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" != UTF-8 ]; then
    echo "FAILED: the locale $locale is missing (scripts/install-deps builds it)"
    return 1
  fi
  (
    export LANG=$locale LC_ALL=$locale WINEPREFIX=$work/wineprefix-$locale
    unset WT_KEEP_SERVER
    # A new prefix is made, and settles, before the driver starts: a program started while it is
    # still being made may end without having run (seen as "no report" under load).
    "$WT_LAUNCHER" --start-server || { echo "FAILED: cannot prepare the prefix"; exit 1; }
    tool=$2
    run_driver 80 24
    status=$?
    wt_stop
    exit $status
  )
}

run_driver 80 24
first=$?
run_driver 120 30
second=$?
# language_runs LOCALE: the tool's run and the stand-in's on a system of that language, in a
# folder of its own (reports, tmux server, Wine prefix), so that languages can run side by side;
# fails when the tool failed or the stand-in was not failed on its glyph.
language_runs() {
  local locale=$1 failed=0 status
  local work=$work/languages/$locale  # seen by the functions it calls (dynamic scope)
  mkdir -p "$work"
  echo "== the tool on a system of the locale $locale"
  run_driver_in "$locale" "$tool" || failed=1
  if [ -n "$stand_in" ]; then
    echo "== a stand-in with code page 437's glyphs on a system of the locale $locale: must fail"
    run_driver_in "$locale" "$stand_in"
    status=$?
    if [ "$status" -eq 1 ] && grep -q '^FAILED: code page 65001, scrolling at the bottom: every row' \
      "$work/report-80x24.txt"; then
      echo "ok: the driver fails the stand-in on its glyph"
    else
      echo "FAILED: the driver did not fail the stand-in on its glyph (exit code $status)"
      failed=1
    fi
  fi
  return $failed
}

languages=0
locales=(ru_RU.UTF-8 pl_PL.UTF-8)
if [ "${WINEARCH:-}" != win32 ] || [ -n "${DRIVER_ALL_LANGUAGES:-}" ]; then
  locales+=(ja_JP.UTF-8 zh_CN.UTF-8 ko_KR.UTF-8)
fi
# Half as many languages at once as there are processors (one after another on two); each one's
# output is shown in order once it is done.
side_by_side=$(($(nproc) / 2))
[ "$side_by_side" -ge 1 ] || side_by_side=1
rm -rf "$work/languages"
mkdir -p "$work/languages"
for locale in "${locales[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$side_by_side" ]; do wait -n; done
  { language_runs "$locale"; echo $? >"$work/languages/$locale.status"; } \
    >"$work/languages/$locale.log" 2>&1 &
done
wait
for locale in "${locales[@]}"; do
  cat "$work/languages/$locale.log"
  [ "$(cat "$work/languages/$locale.status" 2>/dev/null)" = 0 ] || languages=1
done
[ "$first" -eq 0 ] && [ "$second" -eq 0 ] && [ "$languages" -eq 0 ]
