#!/bin/sh
# check-pe-imports.sh OBJDUMP FORMAT [--allowed LIST] EXE...
#
# Passes when every EXE is a PE image of FORMAT (pei-i386 or pei-x86-64) whose imported DLLs are
# all among KERNEL32.dll and msvcrt.dll (any letter case), and it imports at least one. USER32.dll
# is not allowed: loading it costs desktop heap, and a console program that loads it gets no
# log-off and shut-down events.
# A toolchain runtime DLL (libgcc, libstdc++, libwinpthread) showing up means static linking broke.
#
# With --allowed, every imported function must also be on LIST (lines "DLL function", "#"
# comments): a function that a newer Windows added (GetTickCount64 is missing on Windows XP), pulled
# in by a code or toolchain change, would keep the executable from loading on the oldest system.
set -u

objdump=$1
format=$2
shift 2
allowed=""
if [ "${1:-}" = --allowed ]; then
  allowed=$2
  shift 2
fi
status=0

# The imports as "dll function" lines, the DLL name in lower case.
imported_functions() {
  printf '%s\n' "$1" | awk '
    /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
    dll != "" && NF == 0 { dll = ""; next }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 { print dll, $3 }'
}

for exe in "$@"; do
  dump=$("$objdump" -p "$exe") || { echo "$exe: objdump failed"; status=1; continue; }
  if ! printf '%s\n' "$dump" | grep -q "file format $format\$"; then
    echo "$exe: not $format: $(printf '%s\n' "$dump" | grep 'file format')"
    status=1
  fi
  dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$exe: no imported DLLs found"
    status=1
  fi
  for dll in $dlls; do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll | msvcrt.dll) ;;
      *) echo "$exe: imports $dll"; status=1 ;;
    esac
  done
  echo "$exe: $format, imports:" $dlls
  [ -n "$allowed" ] || continue
  functions=$(imported_functions "$dump")
  if [ -z "$functions" ]; then
    echo "$exe: no imported functions found"
    status=1
    continue
  fi
  list=$(sed 's/#.*//' "$allowed" | awk 'NF >= 2 { print tolower($1), $2 }')
  outside=$(printf '%s\n' "$functions" | while read -r dll function; do
    printf '%s\n' "$list" | grep -qxF "$dll $function" || printf '%s %s\n' "$dll" "$function"
  done)
  if [ -n "$outside" ]; then
    printf '%s\n' "$outside" | while read -r dll function; do
      echo "$exe: imports $dll $function, which is not on $(basename "$allowed")"
    done
    status=1
  fi
  echo "$exe: $(printf '%s\n' "$functions" | wc -l) imported functions checked against $(basename "$allowed")"
done
exit $status
