# 32-bit Arm Linux, hard float (Debian armhf: ARMv7 with VFP, Raspberry Pi OS 32-bit); tests run
# under QEMU.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(DUNROVIK_LINUX_TRIPLET arm-linux-gnueabihf)
set(DUNROVIK_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
