# 64-bit Windows build (MinGW-w64). Tests run under Wine through the wrapper script.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DUNROVIK_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
