#!/usr/bin/env bash
# Installs the build into a scratch prefix and makes its release package, then checks that both
# hold what a user needs. Usage: check-package.sh <build dir> posix|windows
set -euo pipefail
build=$1
kind=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
rm -rf "$build/packages"
(cd "$build" && cpack >/dev/null)

if [[ $kind == posix ]]; then
  [[ -x $scratch/prefix/bin/dunrovik ]] || fail "bin/dunrovik not installed"
  man_page=$scratch/prefix/share/man/man1/dunrovik.1
  [[ -f $man_page ]] || fail "share/man/man1/dunrovik.1 not installed"
  for section in SYNOPSIS "COMMAND TAIL" "EXIT STATUS" FILES /P; do
    grep -q -- "$section" "$man_page" || fail "man page lacks $section"
  done
  deb=$(ls "$build"/packages/*.deb)
  listing=$(dpkg-deb -c "$deb")
  grep -q './usr/bin/dunrovik$' <<<"$listing" || fail "package lacks usr/bin/dunrovik"
  grep -q './usr/share/man/man1/dunrovik.1$' <<<"$listing" || fail "package lacks the man page"
  dpkg-deb -f "$deb" Package Version | tr '\n' ' '
else
  [[ -f $scratch/prefix/dunrovik.exe ]] || fail "dunrovik.exe not installed"
  [[ -f $scratch/prefix/README.txt ]] || fail "README.txt not installed"
  zip=$(ls "$build"/packages/*.zip)
  listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
  grep -q 'dunrovik.exe$' <<<"$listing" || fail "archive lacks dunrovik.exe"
  grep -q 'README.txt$' <<<"$listing" || fail "archive lacks README.txt"
  grep -q 'Exit codes' "$scratch/prefix/README.txt" || fail "README.txt lacks the exit codes"
  basename "$zip"
fi
echo "package ok"
