# 32-bit x86 Linux (Debian i386, which needs an i686 processor). Tests run under QEMU as a
# Pentium II: the x87 and MMX but no SSE, as on the oldest PCs the build is meant for.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DUNROVIK_LINUX_TRIPLET i686-linux-gnu)
set(DUNROVIK_QEMU qemu-i386 -cpu pentium2)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
