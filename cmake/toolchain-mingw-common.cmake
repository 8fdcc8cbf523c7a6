# Shared part of the MinGW-w64 cross toolchains. The including file sets DUNROVIK_MINGW_TRIPLET.
#
# The -posix compilers are used because the -win32 thread model lacks std::mutex, which
# GoogleTest needs. libgcc, libstdc++ and winpthread are linked statically so that every built
# executable imports system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${DUNROVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUNROVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DUNROVIK_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${DUNROVIK_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${DUNROVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# Release: -O2, and the shipped executables without symbols. The flags are set in the cache, not
# as CMAKE_CXX_FLAGS_RELEASE_INIT, to which CMake would append its own -O3: optimised for speed
# the 32-bit tool grows by about 6 KiB, and its own code takes well under a millisecond either way.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
