# 32-bit Windows build (MinGW-w64). Tests run under 32-bit Wine through the wrapper script; the
# build machines' kernel refuses 32-bit code, so 32-bit Wine itself runs under QEMU's user-mode
# emulator, registered for i386 programs by scripts/setup-wine32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DUNROVIK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
