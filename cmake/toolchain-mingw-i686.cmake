# 32-bit Windows build (MinGW-w64). Its executables cannot run on the build machines: the
# kernel refuses 32-bit code, so the win32 tests are built and examined, not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DUNROVIK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
