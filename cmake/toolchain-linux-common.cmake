# Shared part of the Linux cross toolchains (Debian's cross compilers). The including file sets
# CMAKE_SYSTEM_PROCESSOR, DUNROVIK_LINUX_TRIPLET and DUNROVIK_QEMU (the QEMU user-mode emulator
# that runs the target's programs here).
#
# Every executable is linked statically, the tests as well as the tool: the emulator then needs
# no copy of the target's shared libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${DUNROVIK_LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DUNROVIK_LINUX_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${DUNROVIK_LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${DUNROVIK_QEMU})
