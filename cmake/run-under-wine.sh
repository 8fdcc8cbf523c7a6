#!/bin/sh
# Runs a Windows program under Wine in the build directory's own Wine prefix: 64-bit programs with
# wine64, 32-bit ones (WINEARCH=win32, a 32-bit prefix) with the 32-bit loader, which this machine
# runs through QEMU (scripts/setup-wine32). The 64-bit wineserver serves both kinds of client.
#
#   run-under-wine.sh PROGRAM.exe [ARGS...]   run the program; its exit code is passed on
#   run-under-wine.sh --start-server          start a persistent wineserver and prepare the prefix
#   run-under-wine.sh --stop-server           stop the prefix's wineserver
#
# The prefix is $WINEPREFIX when set, otherwise <build dir>/wineprefix, where the build directory
# is the nearest directory above the program (or the current directory) holding CMakeCache.txt.
# Wine's diagnostics are off unless WINEDEBUG says otherwise.
set -eu

if [ "${WINEARCH:-}" = win32 ]; then
  WINE_LOADER=${WINE_LOADER:-/usr/lib/wine/wine}
else
  WINE_LOADER=${WINE_LOADER:-/usr/lib/wine/wine64}
fi
if [ -x /usr/lib/wine/wineserver64 ]; then
  WINE_SERVER=${WINE_SERVER:-/usr/lib/wine/wineserver64}
else
  WINE_SERVER=${WINE_SERVER:-wineserver}
fi

find_build_dir() {
  dir=$(cd "$1" && pwd)
  while [ "$dir" != / ]; do
    if [ -f "$dir/CMakeCache.txt" ]; then
      echo "$dir"
      return 0
    fi
    dir=$(dirname "$dir")
  done
  echo "run-under-wine.sh: no build directory above $1; set WINEPREFIX" >&2
  return 1
}

if [ -z "${WINEPREFIX:-}" ]; then
  case "${1:-}" in
    --*) start=. ;;
    *) start=$(dirname "${1:?program missing}") ;;
  esac
  WINEPREFIX=$(find_build_dir "$start")/wineprefix
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts when the prefix is created.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"

# Debian's Wine has no preloader: it maps the shared user data page at a fixed address after the
# system has placed the process at random ones. Now and then they collide and Wine ends at once,
# silently ("failed to map the shared user data"; about one start in 3,000 here). Without
# address-space randomisation the layout is the same on every start.
no_randomisation=
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_randomisation="setarch $(uname -m) -R"
fi

case "${1:-}" in
  --start-server)
    # Everything started here outlives this script and is detached from its output.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # A new prefix: let its creation finish completely (every Wine process of it ended) before
      # the first program runs; programs started while it settles can fail to start children.
      $no_randomisation "$WINE_LOADER" wineboot --init </dev/null >/dev/null 2>&1
      "$WINE_SERVER" -w
    fi
    # Fails when the prefix's server runs already (left by an interrupted run): that one is used.
    "$WINE_SERVER" -p </dev/null >/dev/null 2>&1 || true
    # Starts the prefix's service processes now, detached from every caller's output: started
    # by a test instead, they would keep that test's output pipe open after it ended.
    $no_randomisation "$WINE_LOADER" wineboot </dev/null >/dev/null 2>&1
    exit 0
    ;;
  --stop-server)
    "$WINE_SERVER" -k 2>/dev/null || true
    exit 0
    ;;
esac

exec $no_randomisation "$WINE_LOADER" "$@"
