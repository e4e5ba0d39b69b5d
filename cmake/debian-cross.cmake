# Cross-builds for one Debian architecture with Debian's cross compiler for
# the GNU triple BRUNTEL_CROSS_TRIPLE (s390x-linux-gnu, i686-linux-gnu,
# powerpc64le-linux-gnu, ...); the tests run under qemu-user. The compiler
# is the triple's g++ unless CMAKE_CXX_COMPILER names another (clang++
# targets the triple). Everything is linked statically and qemu runs
# without a sysroot (-L): with one, the guest's absolute paths resolve
# inside the sysroot first, and a dynamic 32-bit program can find the
# host's own C library.
if(NOT BRUNTEL_CROSS_TRIPLE)
  message(FATAL_ERROR "set BRUNTEL_CROSS_TRIPLE, e.g. s390x-linux-gnu")
endif()
# The checks CMake compiles read this file again and need the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRUNTEL_CROSS_TRIPLE)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" BRUNTEL_CROSS_CPU ${BRUNTEL_CROSS_TRIPLE})
set(CMAKE_SYSTEM_PROCESSOR ${BRUNTEL_CROSS_CPU})

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${BRUNTEL_CROSS_TRIPLE}-g++)
endif()
set(CMAKE_CXX_COMPILER_TARGET ${BRUNTEL_CROSS_TRIPLE})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(BRUNTEL_LINKS_STATICALLY ON)

# The target's binutils, whatever the compiler: beside clang CMake would
# pick llvm-objcopy and llvm-strip, which reject the relocations of these
# static programs.
set(CMAKE_OBJCOPY /usr/bin/${BRUNTEL_CROSS_TRIPLE}-objcopy CACHE FILEPATH
    "The target's objcopy")
set(CMAKE_STRIP /usr/bin/${BRUNTEL_CROSS_TRIPLE}-strip CACHE FILEPATH
    "The target's strip")

set(CMAKE_FIND_ROOT_PATH /usr/${BRUNTEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user's name for the CPU of each triple the presets build.
set(qemuNames s390x=s390x i686=i386 arm=arm aarch64=aarch64
              powerpc64le=ppc64le riscv64=riscv64 mips64el=mips64el
              mipsel=mipsel)
set(qemuName "")
foreach(pair ${qemuNames})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 cpu)
  if(cpu STREQUAL BRUNTEL_CROSS_CPU)
    list(GET pair 1 qemuName)
  endif()
endforeach()
if(NOT qemuName)
  message(FATAL_ERROR "no qemu-user name for ${BRUNTEL_CROSS_CPU}: add it to qemuNames")
endif()
find_program(BRUNTEL_QEMU qemu-${qemuName} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNTEL_QEMU})

# An x86-64 kernel runs static 32-bit x86 programs itself, and enforces
# their limits, which qemu-user accepts but ignores.
set(BRUNTEL_KERNEL_RUNS_TARGET OFF)
if(qemuName STREQUAL "i386" AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(BRUNTEL_KERNEL_RUNS_TARGET ON)
endif()
