#!/bin/sh
# Runs a GoogleTest executable under Wine (cmake/run-under-wine.sh). Listing its cases happens when
# CTest starts, before the fixture that starts the build's persistent wineserver: a listing starts
# that server first (creating the prefix when it is new), so the listing and every case share it.
set -eu
run=$(dirname "$0")/../cmake/run-under-wine.sh
case " $* " in
  *" --gtest_list_tests "*) "$run" --start-server ;;
esac
exec "$run" "$@"
