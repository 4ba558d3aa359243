# Cross-builds for AArch64 with Debian's aarch64-linux-gnu toolchain
# (g++-aarch64-linux-gnu, binutils-aarch64-linux-gnu, libc6-dev-arm64-cross)
# and runs what it builds under qemu-aarch64 (qemu-user), which finds the
# target's loader and libraries through -L. Nothing here needs binfmt_misc:
# CMake puts the emulator before every target program it runs, and the tests
# that start a program take the emulator from the build.
#
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ANYFORM_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages come from the target's root alone, so that
# none of the build machine's is taken by mistake; programs are the build
# machine's.
set(CMAKE_FIND_ROOT_PATH ${ANYFORM_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ANYFORM_QEMU_AARCH64 qemu-aarch64)
if(NOT ANYFORM_QEMU_AARCH64)
  set(ANYFORM_QEMU_AARCH64 qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ANYFORM_QEMU_AARCH64} -L ${ANYFORM_TARGET_ROOT})
