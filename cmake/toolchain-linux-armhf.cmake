# 32-bit Arm Linux, hard float (Debian armhf: ARMv7 with VFPv3, Raspberry Pi OS 32-bit on a
# Raspberry Pi 2 or later). Tests run under QEMU as a Cortex-A7 (Raspberry Pi 2), the oldest
# processor the build is meant for.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(DUNROVIK_LINUX_TRIPLET arm-linux-gnueabihf)
set(DUNROVIK_QEMU qemu-arm -cpu cortex-a7)
# Everything is built by the one compiler and linked statically, so GCC's notes on an argument
# passing change of GCC 7.1 concern no boundary of this build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
