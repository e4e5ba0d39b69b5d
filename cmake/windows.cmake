# The Windows build, included by the top-level list after the layers it
# shares: bruntel.exe on Win32Host, and the unit tests that run under Wine
# (the toolchain file makes Wine the emulator), with GoogleTest built from
# Debian's sources.

enable_language(RC)

# Only the POSIX host's adapter is of no use here.
set_target_properties(bruntel_posix_host PROPERTIES EXCLUDE_FROM_ALL ON)

add_library(bruntel_win32_host host/win32_host.cc)
target_link_libraries(bruntel_win32_host PUBLIC bruntel_dos)

# The manifest makes the process's ANSI code page UTF-8 where Windows
# allows it, so names and arguments are the bytes a Linux run sees.
foreach(command bruntel:builder/main.cc bruntel-check:builder/check_main.cc)
  string(REPLACE ":" ";" pair ${command})
  bruntel_command(${pair} bruntel_win32_host builder/windows/bruntel.rc)
  list(GET pair 0 name)
  # Everything but the system's own DLLs linked in: -static-libstdc++ alone
  # would still need the threads library's DLL.
  target_link_options(${name} PRIVATE -static)
endforeach()
include(cmake/package.cmake)

if(NOT BRUNTEL_TESTS)
  return()
endif()

enable_testing()
include(cmake/googletest-source.cmake)
include(GoogleTest)

# Each Wine run goes through tests/windows/wine.sh, which keeps the build
# tree's own Wine prefix and its server; the last test stops the server.
set(BRUNTEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(BRUNTEL_WINE ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh ${BRUNTEL_WINE_PREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})
set_property(TARGET bruntel PROPERTY CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})

set(BRUNTEL_GTEST gtest)
set(BRUNTEL_GTEST_MAIN gtest_main)
set(BRUNTEL_TEST_LINK_OPTIONS -static)
set(BRUNTEL_TEST_PROPERTIES FIXTURES_REQUIRED Wine TIMEOUT 60)
include(cmake/test_support.cmake)
include(cmake/tests.cmake)

# With the tool's manifest, so that the host runs under its code page.
bruntel_unit_test(win32_host_test
                  SOURCES host/win32_host_test.cc builder/windows/bruntel.rc
                  LIBRARIES bruntel_win32_host bruntel_dos_files
                            bruntel_test_host)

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

# The checker's report against the Linux build's, on a project with
# mistakes.
set(BRUNTEL_LINUX_CHECK ${CMAKE_SOURCE_DIR}/build/release/bruntel-check CACHE
    FILEPATH "The Linux build's bruntel-check, whose report the Windows one must match")
add_test(NAME CheckTable.UnderWine
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/check_table.sh ${BRUNTEL_WINE}
                 $<TARGET_FILE:bruntel-check> ${BRUNTEL_LINUX_CHECK}
                 ${CMAKE_BINARY_DIR}/check-table)
set_tests_properties(CheckTable.UnderWine PROPERTIES FIXTURES_REQUIRED Wine
                     SKIP_RETURN_CODE 77 TIMEOUT 300)

add_test(NAME Wine.StopServer COMMAND ${BRUNTEL_WINE} --stop)
set_tests_properties(Wine.StopServer PROPERTIES FIXTURES_CLEANUP Wine)
