# 64-bit Arm Linux (Debian arm64: Raspberry Pi OS 64-bit and the like); tests run under QEMU.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DUNROVIK_LINUX_TRIPLET aarch64-linux-gnu)
set(DUNROVIK_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
