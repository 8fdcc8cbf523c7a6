#!/bin/sh
# check-pe-imports.sh OBJDUMP FORMAT EXE...
#
# Passes when every EXE is a PE image of FORMAT (pei-i386 or pei-x86-64) whose imported DLLs are
# all among KERNEL32.dll and msvcrt.dll (any letter case), and it imports at least one. USER32.dll
# is not allowed: loading it costs desktop heap, and a console program that loads it gets no
# log-off and shut-down events.
# A toolchain runtime DLL (libgcc, libstdc++, libwinpthread) showing up means static linking broke.
set -u

objdump=$1
format=$2
shift 2
status=0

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
done
exit $status
