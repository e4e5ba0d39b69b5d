# Cross-builds for one Debian architecture with Debian's cross compiler for
# the GNU triple BRUNTEL_CROSS_TRIPLE (s390x-linux-gnu, i686-linux-gnu,
# arm-linux-gnueabihf, aarch64-linux-gnu); the tests run under qemu-user.
# Everything is linked statically and qemu runs without a sysroot (-L):
# with one, the guest's absolute paths resolve inside the sysroot first,
# and a dynamic 32-bit program can find the host's own C library.
if(NOT BRUNTEL_CROSS_TRIPLE)
  message(FATAL_ERROR "set BRUNTEL_CROSS_TRIPLE, e.g. s390x-linux-gnu")
endif()
# The checks CMake compiles read this file again and need the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRUNTEL_CROSS_TRIPLE)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" BRUNTEL_CROSS_CPU ${BRUNTEL_CROSS_TRIPLE})
set(CMAKE_SYSTEM_PROCESSOR ${BRUNTEL_CROSS_CPU})

set(CMAKE_C_COMPILER ${BRUNTEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BRUNTEL_CROSS_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${BRUNTEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu names its 32-bit x86 emulator after the architecture, not the CPU.
set(qemuName ${BRUNTEL_CROSS_CPU})
if(BRUNTEL_CROSS_CPU MATCHES "^i.86$")
  set(qemuName i386)
endif()
find_program(BRUNTEL_QEMU qemu-${qemuName} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNTEL_QEMU})

# An x86-64 kernel runs static 32-bit x86 programs itself, and enforces
# their limits, which qemu-user accepts but ignores.
set(BRUNTEL_KERNEL_RUNS_TARGET OFF)
if(qemuName STREQUAL "i386" AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(BRUNTEL_KERNEL_RUNS_TARGET ON)
endif()
