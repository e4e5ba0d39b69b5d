# GoogleTest compiled from Debian's sources for a cross build, whose target
# has no GoogleTest libraries of its own: the two libraries the tests link,
# GTest::gtest and GTest::gtest_main, and nothing else of GoogleTest's own
# build (which would also look for a C compiler and Python).
set(BRUNTEL_GOOGLETEST /usr/src/googletest/googletest)
if(NOT EXISTS ${BRUNTEL_GOOGLETEST}/src/gtest-all.cc)
  message(FATAL_ERROR "no GoogleTest sources in ${BRUNTEL_GOOGLETEST} "
                      "(scripts/deps.sh cross installs them)")
endif()
# Without the listener that streams results to a socket, which no run here
# asks for: it calls getaddrinfo, and glibc warns at every static link of a
# program calling it (every cross-built test binary) that it needs, at run
# time, the shared libraries of the glibc that linked it.
file(CONFIGURE OUTPUT googletest/gtest_all.cc CONTENT [[
#include "gtest/internal/gtest-port.h"
#undef GTEST_CAN_STREAM_RESULTS_
#include "src/gtest-all.cc"
]])
add_library(bruntel_gtest STATIC ${CMAKE_BINARY_DIR}/googletest/gtest_all.cc)
target_include_directories(bruntel_gtest SYSTEM PUBLIC ${BRUNTEL_GOOGLETEST}/include
                           PRIVATE ${BRUNTEL_GOOGLETEST})
# The tests run in one thread; the library and every test that includes its
# headers agree on that, so its classes have one layout.
target_compile_definitions(bruntel_gtest PUBLIC GTEST_HAS_PTHREAD=0)
add_library(bruntel_gtest_main STATIC ${BRUNTEL_GOOGLETEST}/src/gtest_main.cc)
target_link_libraries(bruntel_gtest_main PUBLIC bruntel_gtest)
# GoogleTest is not held to our warnings.
target_compile_options(bruntel_gtest PRIVATE -w)
target_compile_options(bruntel_gtest_main PRIVATE -w)
add_library(GTest::gtest ALIAS bruntel_gtest)
add_library(GTest::gtest_main ALIAS bruntel_gtest_main)
