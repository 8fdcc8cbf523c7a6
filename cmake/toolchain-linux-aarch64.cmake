# 64-bit Arm Linux (Debian arm64: Raspberry Pi OS 64-bit and the like). Tests run under QEMU as a
# Cortex-A53 (Raspberry Pi 3 and Zero 2), the oldest processor the build is meant for.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DUNROVIK_LINUX_TRIPLET aarch64-linux-gnu)
set(DUNROVIK_QEMU qemu-aarch64 -cpu cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
