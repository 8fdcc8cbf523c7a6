# 32-bit x86 Linux (Debian i386); tests run under QEMU.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DUNROVIK_LINUX_TRIPLET i686-linux-gnu)
set(DUNROVIK_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
