# The Windows build, included by the top-level list after the layers it
# shares: bruntel.exe on Win32Host, and the unit tests that run under Wine
# (the toolchain file makes Wine the emulator), with GoogleTest built from
# Debian's sources.

enable_language(RC)

# Only the POSIX host's adapter is of no use here.
set_target_properties(bruntel_posix_host PROPERTIES EXCLUDE_FROM_ALL ON)
target_sources(bruntel_heap PRIVATE heap/region_memory_win32.cc)

add_library(bruntel_win32_host host/win32_host.cc)
target_link_libraries(bruntel_win32_host PUBLIC bruntel_host)

# The manifest makes the process's ANSI code page UTF-8 where Windows
# allows it, so names and arguments are the bytes a Linux run sees.
add_executable(bruntel builder/main.cc builder/windows/bruntel.rc)
target_link_libraries(bruntel PRIVATE bruntel_builder bruntel_win32_host)
if(BRUNTEL_OWN_HEAP)
  target_sources(bruntel PRIVATE heap/region_new.cc)
  target_link_libraries(bruntel PRIVATE bruntel_heap)
endif()
# Everything but the system's own DLLs linked in: -static-libstdc++ alone
# would still need the threads library's DLL.
target_link_options(bruntel PRIVATE -static)

if(NOT BRUNTEL_TESTS)
  return()
endif()

enable_testing()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# GoogleTest is not held to our warnings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

add_library(bruntel_fake_host host/fake_host.cc testing/tree_check.cc)
target_link_libraries(bruntel_fake_host PUBLIC bruntel_host bruntel_index)
add_library(bruntel_testing testing/alloc_fail.cc)
target_link_libraries(bruntel_testing PUBLIC bruntel_fake_host gtest)

# Each Wine run goes through tests/windows/wine.sh, which keeps the build
# tree's own Wine prefix and its server; the last test stops the server.
set(BRUNTEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(BRUNTEL_WINE ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh ${BRUNTEL_WINE_PREFIX})
set_property(TARGET bruntel PROPERTY CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})

function(bruntel_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE bruntel_testing gtest_main)
  target_link_options(${name} PRIVATE -static)
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED Wine TIMEOUT 60)
endfunction()

bruntel_test(dos_test ${BRUNTEL_DOS_TESTS})
target_link_libraries(dos_test PRIVATE bruntel_dos)

bruntel_test(cmdline_test ${BRUNTEL_CMDLINE_TESTS})
target_link_libraries(cmdline_test PRIVATE bruntel_cmdline)

bruntel_test(index_test ${BRUNTEL_INDEX_TESTS})
target_link_libraries(index_test PRIVATE bruntel_index)

bruntel_test(heap_test ${BRUNTEL_HEAP_TESTS})
target_link_libraries(heap_test PRIVATE bruntel_heap)

# The executable's operator new, without the tests' own.
add_executable(region_new_test heap/region_new_test.cc heap/region_new.cc)
target_link_libraries(region_new_test PRIVATE bruntel_heap gtest_main)
target_link_options(region_new_test PRIVATE -static)
set_property(TARGET region_new_test PROPERTY CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})
gtest_discover_tests(region_new_test DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED Wine TIMEOUT 60)

# With the tool's manifest, so that the host runs under its code page.
bruntel_test(win32_host_test host/win32_host_test.cc builder/windows/bruntel.rc)
target_link_libraries(win32_host_test PRIVATE bruntel_win32_host)

add_test(NAME Executable.ImportsOnlySystemDlls
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/check_imports.sh
                 ${CMAKE_OBJDUMP} $<TARGET_FILE:bruntel>)

# The black-box table, which compares with the Linux build's output.
set(BRUNTEL_LINUX_BINARY ${CMAKE_SOURCE_DIR}/build/release/bruntel CACHE FILEPATH
    "The Linux build's bruntel, whose INDEX.TXT the Windows one must match")
add_test(NAME ToolTable.UnderWine
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/tool_table.sh ${BRUNTEL_WINE}
                 $<TARGET_FILE:bruntel> ${BRUNTEL_LINUX_BINARY}
                 ${CMAKE_BINARY_DIR}/tool-table)
set_tests_properties(ToolTable.UnderWine PROPERTIES FIXTURES_REQUIRED Wine
                     SKIP_RETURN_CODE 77 TIMEOUT 300)

add_test(NAME Wine.StopServer COMMAND ${BRUNTEL_WINE} --stop)
set_tests_properties(Wine.StopServer PROPERTIES FIXTURES_CLEANUP Wine)
