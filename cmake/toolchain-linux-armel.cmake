# 32-bit Arm Linux for ARMv5TE and every later 32-bit Arm processor: the Raspberry Pi 1, Zero and
# Zero W (ARMv6), ARMv5 plug computers and NAS boxes, and the ARMv7/ARMv8 boards on a 32-bit
# system. Built by Debian's armel compiler (ARMv5TE, soft-float calling convention), whose static
# libraries run on all of them; the armhf compiler's are ARMv7 Thumb-2 code. The tool does no
# floating-point arithmetic, so the calling convention costs it nothing, and a static executable
# runs on armhf systems alike. Tests run under QEMU as an ARM1176 (Pi 1 and Zero); the package
# check also runs the tool once as an ARM926 (ARMv5TE), the oldest processor the build is for.
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(DUNROVIK_LINUX_TRIPLET arm-linux-gnueabi)
set(DUNROVIK_QEMU qemu-arm -cpu arm1176)
set(DUNROVIK_QEMU_BASELINE qemu-arm -cpu arm926)
# Everything is built by the one compiler and linked statically, so GCC's notes on an argument
# passing change of GCC 7.1 concern no boundary of this build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
