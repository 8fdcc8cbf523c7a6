# 64-bit RISC-V Linux (Debian riscv64: the RISC-V single-board computers). Debian's baseline is
# RV64GC; tests run under QEMU as a SiFive U54, an RV64GC core without the later extensions.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DUNROVIK_LINUX_TRIPLET riscv64-linux-gnu)
set(DUNROVIK_QEMU qemu-riscv64 -cpu sifive-u54)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-common.cmake)
