# Every test of every build, the Linux, cross and Windows builds alike,
# included by the top-level list when BRUNTEL_TESTS is on. Each test has a
# label for its kind (unit, tool, fuzz, package), so that `ctest -L unit`
# runs one kind; a cross build's tests are all labelled cross too, the
# Windows build's windows.

enable_testing()
if(WIN32)
  # Each Wine run goes through tests/windows/wine.sh, which keeps the build
  # tree's own Wine prefix and its server; the last test stops the server.
  set(BRUNTEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(BRUNTEL_WINE ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh ${BRUNTEL_WINE_PREFIX})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})
  set_property(TARGET bruntel PROPERTY CROSSCOMPILING_EMULATOR ${BRUNTEL_WINE})
  set_property(DIRECTORY APPEND PROPERTY LABELS windows)
elseif(CMAKE_CROSSCOMPILING)
  set_property(DIRECTORY APPEND PROPERTY LABELS cross)
endif()
if(CMAKE_CROSSCOMPILING)
  # GoogleTest built from Debian's sources, for the target.
  include(cmake/googletest-source.cmake)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The unit tests. Each product folder has a test binary that links only
# that folder's library, what the folder may use and test support that uses
# nothing more, so that a call pointing the wrong way fails to link; the
# Layering tests show that it does. bruntel_unit_test's options:
#   BRUNTEL_GTEST, BRUNTEL_GTEST_MAIN   the GoogleTest targets to link
#   BRUNTEL_TEST_LINK_OPTIONS           link options of every test binary
#   BRUNTEL_TEST_PROPERTIES             properties of every discovered test
set(BRUNTEL_GTEST GTest::gtest)
set(BRUNTEL_GTEST_MAIN GTest::gtest_main)
set(BRUNTEL_TEST_LINK_OPTIONS "")
set(BRUNTEL_TEST_PROPERTIES "")
if(WIN32)
  set(BRUNTEL_TEST_LINK_OPTIONS -static)
  set(BRUNTEL_TEST_PROPERTIES FIXTURES_REQUIRED Wine TIMEOUT 60)
endif()
include(cmake/test_support.cmake)

function(bruntel_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 TEST "EXCLUDE_FROM_ALL" "LABEL"
                        "SOURCES;LIBRARIES")
  if(TEST_EXCLUDE_FROM_ALL)
    add_executable(${name} EXCLUDE_FROM_ALL ${TEST_SOURCES})
  else()
    add_executable(${name} ${TEST_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${TEST_LIBRARIES} ${BRUNTEL_GTEST_MAIN}
                        ${BRUNTEL_GTEST})
  target_link_options(${name} PRIVATE ${BRUNTEL_TEST_LINK_OPTIONS})
  if(NOT TEST_EXCLUDE_FROM_ALL)
    if(NOT TEST_LABEL)
      set(TEST_LABEL unit)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${TEST_LABEL} ${BRUNTEL_TEST_PROPERTIES})
  endif()
endfunction()

bruntel_unit_test(index_test
  SOURCES index/index_entry_test.cc index/phrase_order_test.cc
          index/index_tree_test.cc index/collected_entries_test.cc
  LIBRARIES bruntel_index bruntel_test_tree bruntel_test_alloc)

bruntel_unit_test(dos_test
  SOURCES dos/text_file_test.cc dos/wildcard_test.cc dos/dos_path_test.cc
          dos/name_choice_test.cc dos/path_route_test.cc
          dos/device_name_test.cc
  LIBRARIES bruntel_dos bruntel_test_alloc)

bruntel_unit_test(heap_test SOURCES heap/region_heap_test.cc
                  LIBRARIES bruntel_heap)
# The executable's operator new, in a binary of its own: the other tests
# replace the operators with testing/alloc_fail.cc's.
bruntel_unit_test(region_new_test
                  SOURCES heap/region_new_test.cc
                          $<TARGET_OBJECTS:bruntel_region_new>
                  LIBRARIES bruntel_heap)

bruntel_unit_test(cmdline_test
  SOURCES cmdline/string_list_test.cc cmdline/arg_list_test.cc
          cmdline/file_list_test.cc
  LIBRARIES bruntel_cmdline bruntel_test_host bruntel_test_alloc)

bruntel_unit_test(builder_test
  SOURCES builder/scanner_test.cc builder/topic_writer_test.cc
          builder/driver_test.cc builder/checker_test.cc
          builder/batch_model_test.cc
  LIBRARIES bruntel_builder bruntel_test_host bruntel_test_tree
            bruntel_test_model bruntel_test_alloc)
# The version, and the sources, whose man page lists every finding kind.
target_compile_definitions(builder_test PRIVATE
                           BRUNTEL_VERSION="${PROJECT_VERSION}"
                           BRUNTEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The host's own tests, and what each kind of host runs beside them.
if(WIN32)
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
else()
  bruntel_unit_test(host_test SOURCES host/host_test.cc
                    LIBRARIES bruntel_posix_host bruntel_dos_files
                              bruntel_test_host bruntel_test_process)

  # Every committed fuzz input replays in the ordinary builds, each target
  # under one main, compiled once.
  add_library(bruntel_replay_main OBJECT fuzz/replay_main.cc)
  foreach(target ${BRUNTEL_FUZZ_TARGETS} heap)
    add_executable(replay_${target} fuzz/fuzz_${target}.cc)
    if(target STREQUAL "heap")
      target_link_libraries(replay_${target} PRIVATE bruntel_replay_main bruntel_heap)
    else()
      target_link_libraries(replay_${target} PRIVATE bruntel_replay_main
                            bruntel_fuzz_support)
    endif()
    if(target STREQUAL "batch")
      target_link_libraries(replay_${target} PRIVATE bruntel_test_model)
    endif()
    add_test(NAME FuzzReplay.${target}
             COMMAND replay_${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
  endforeach()

  add_test(NAME Layering.IncludesPointOneWay
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_layers.sh)
  # The scripts the test command does not run whole, the benchmark's among
  # them, at least parse: a quote inside an awk program ends it. They are
  # found when the test runs: a glob that every build checks again would
  # walk the build folders at each of the layering tests' builds.
  add_test(NAME Scripts.ParseWithBash
           COMMAND bash -c "find . -path ./build -prune -o -name '*.sh' -print0 | xargs -0 -n 1 bash -n"
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  if(BRUNTEL_BENCH)
    # The checker on the benchmarks' corpora: none of its warnings for what
    # only looks like a mistake fires there.
    add_test(NAME Corpora.CheckerRaisesNoFalseAlarm
             COMMAND ${CMAKE_SOURCE_DIR}/tests/check_corpora.sh
                     $<TARGET_FILE:make_corpus> $<TARGET_FILE:bruntel-check>
                     ${CMAKE_BINARY_DIR}/check-corpora)
  endif()
  add_test(NAME Examples.AreDosTextFiles
           COMMAND ${CMAKE_SOURCE_DIR}/tests/check_examples.sh
                   ${CMAKE_SOURCE_DIR}/examples)

  find_program(VALGRIND valgrind)
  if(NOT VALGRIND OR BRUNTEL_SANITIZE OR CMAKE_CROSSCOMPILING)
    set(VALGRIND "")
  endif()
  # The heap's blocks are watched by the build's memory checker (ASan in
  # the sanitizer build, valgrind in the others): an overrun and a use after
  # free inside a region are reported, and a clean use is not. The host's
  # valgrind runs no cross-built program.
  if(BRUNTEL_SANITIZE OR (VALGRIND AND NOT CMAKE_CROSSCOMPILING))
    add_executable(region_misuse_test heap/region_misuse_test.cc)
    target_link_libraries(region_misuse_test PRIVATE bruntel_heap)
    if(BRUNTEL_SANITIZE)
      set(BRUNTEL_CHECKER "")
      set(BRUNTEL_OVERRUN "AddressSanitizer: use-after-poison")
      set(BRUNTEL_AFTER_FREE ${BRUNTEL_OVERRUN})
    else()
      set(BRUNTEL_CHECKER ${VALGRIND} -q --error-exitcode=99 --leak-check=full
                          --errors-for-leak-kinds=definite,indirect)
      set(BRUNTEL_OVERRUN "Invalid write of size 1.*0 bytes after a block of size 20 alloc'd")
      set(BRUNTEL_AFTER_FREE "Invalid write of size 1.*0 bytes inside a block of size 20 free'd")
    endif()
    add_test(NAME HeapChecks.OverrunIsReported
             COMMAND ${BRUNTEL_CHECKER} $<TARGET_FILE:region_misuse_test> overrun)
    add_test(NAME HeapChecks.UseAfterFreeIsReported
             COMMAND ${BRUNTEL_CHECKER} $<TARGET_FILE:region_misuse_test> after-free)
    # The heap itself stops a second free, which would put the block on its
    # free list twice; the shell shows how the program ended.
    add_test(NAME HeapChecks.DoubleFreeIsReported
             COMMAND sh -c "\"$@\"; echo \"status $?\"" sh ${BRUNTEL_CHECKER}
                     $<TARGET_FILE:region_misuse_test> double-free)
    set_tests_properties(HeapChecks.DoubleFreeIsReported PROPERTIES
                         PASS_REGULAR_EXPRESSION "bruntel heap: double free.*status [1-9]")
    add_test(NAME HeapChecks.CleanUseIsNotReported
             COMMAND ${BRUNTEL_CHECKER} $<TARGET_FILE:region_misuse_test> none)
    set_tests_properties(HeapChecks.OverrunIsReported PROPERTIES
                         PASS_REGULAR_EXPRESSION "${BRUNTEL_OVERRUN}")
    set_tests_properties(HeapChecks.UseAfterFreeIsReported PROPERTIES
                         PASS_REGULAR_EXPRESSION "${BRUNTEL_AFTER_FREE}")
    if(BRUNTEL_SANITIZE)
      # An exit rather than an abort after the report: CTest fails a test
      # killed by a signal whatever its output.
      set_tests_properties(HeapChecks.OverrunIsReported
                           HeapChecks.UseAfterFreeIsReported PROPERTIES
                           ENVIRONMENT "ASAN_OPTIONS=abort_on_error=0")
    endif()
  endif()

  # A cross build's tool runs under the emulator, unless this machine's
  # kernel runs it itself.
  set(BRUNTEL_TOOL_EMULATOR "")
  if(CMAKE_CROSSCOMPILING AND NOT BRUNTEL_KERNEL_RUNS_TARGET)
    set(BRUNTEL_TOOL_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  # What the tool is compared with under small memory limits: linked alike.
  add_executable(small_program tests/small_program.cc)
  target_link_options(small_program PRIVATE -static-libstdc++ -static-libgcc)
  bruntel_unit_test(tool_test SOURCES tests/tool_test.cc
                    LIBRARIES bruntel_test_process LABEL tool)
  target_compile_definitions(tool_test PRIVATE
    BRUNTEL_BINARY="$<TARGET_FILE:bruntel>"
    BRUNTEL_CHECK_BINARY="$<TARGET_FILE:bruntel-check>"
    BRUNTEL_EXAMPLES="${CMAKE_SOURCE_DIR}/examples"
    BRUNTEL_VERSION="${PROJECT_VERSION}"
    BRUNTEL_SMALL_PROGRAM="$<TARGET_FILE:small_program>"
    BRUNTEL_EMULATOR="${BRUNTEL_TOOL_EMULATOR}"
    BRUNTEL_SANITIZED=$<BOOL:${BRUNTEL_SANITIZE}>
    BRUNTEL_VALGRIND="${VALGRIND}")
  add_dependencies(tool_test bruntel bruntel-check small_program)
  if(NOT CMAKE_CROSSCOMPILING)
    # The README's lines for vim, Emacs, VS Code and GitHub on the real
    # report; vim itself, from the test set of scripts/deps.sh.
    find_program(BRUNTEL_VIM_PROGRAM vim)
    if(NOT BRUNTEL_VIM_PROGRAM)
      set(BRUNTEL_VIM_PROGRAM "")
    endif()
    bruntel_unit_test(editor_forms_test SOURCES tests/editor_forms_test.cc
                      LIBRARIES bruntel_test_process LABEL tool)
    target_compile_definitions(editor_forms_test PRIVATE
      BRUNTEL_CHECK_BINARY="$<TARGET_FILE:bruntel-check>"
      BRUNTEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      BRUNTEL_VIM="${BRUNTEL_VIM_PROGRAM}")
    add_dependencies(editor_forms_test bruntel-check)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 with the sanitizers takes <regex>'s own states for
      # uninitialised.
      target_compile_options(editor_forms_test PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
  if(CMAKE_CROSSCOMPILING AND BRUNTEL_KERNEL_RUNS_TARGET)
    # Under the emulator the address-space tests skip themselves; run
    # straight on the kernel, which enforces the limits, they must not.
    add_test(NAME ToolTest.AddressSpaceLimitsOnTheKernel
             COMMAND $<TARGET_FILE:tool_test>
                     --gtest_filter=*OutOfMemory*:*AddressSpace*)
    set_tests_properties(ToolTest.AddressSpaceLimitsOnTheKernel PROPERTIES
                         FAIL_REGULAR_EXPRESSION "SKIPPED")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # The tool under the emulator against the x86-64 build, byte for byte.
    set(BRUNTEL_REFERENCE_BINARY ${CMAKE_SOURCE_DIR}/build/release/bruntel
        CACHE FILEPATH "The x86-64 build's bruntel, which this one must match")
    add_test(NAME Compare.WithTheX86_64Build
             COMMAND ${CMAKE_SOURCE_DIR}/tests/cross/compare.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:bruntel>
                     ${BRUNTEL_REFERENCE_BINARY} ${CMAKE_SOURCE_DIR}/examples
                     ${CMAKE_BINARY_DIR}/compare)
    set_tests_properties(Compare.WithTheX86_64Build PROPERTIES
                         SKIP_RETURN_CODE 77 TIMEOUT 300)
    # And its checker, on the same cases.
    set(BRUNTEL_REFERENCE_CHECK ${CMAKE_SOURCE_DIR}/build/release/bruntel-check
        CACHE FILEPATH "The x86-64 build's bruntel-check, which this one must match")
    add_test(NAME Compare.CheckerWithTheX86_64Build
             COMMAND ${CMAKE_SOURCE_DIR}/tests/cross/compare.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:bruntel-check>
                     ${BRUNTEL_REFERENCE_CHECK} ${CMAKE_SOURCE_DIR}/examples
                     ${CMAKE_BINARY_DIR}/compare-checker checker)
    set_tests_properties(Compare.CheckerWithTheX86_64Build PROPERTIES
                         SKIP_RETURN_CODE 77 TIMEOUT 300)
  endif()

  if(VALGRIND)
    # Valgrind would bypass the tests' own operator new unless told not to
    # intercept the executable's; each sweep then proves it failed
    # allocations. The builder's sweeps, and the index's own.
    add_test(NAME Valgrind.AllocationFailureSweeps
             COMMAND ${VALGRIND} -q --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect
                     --soname-synonyms=somalloc=nouserintercepts
                     $<TARGET_FILE:builder_test> --gtest_filter=*OutOfMemory*)
    add_test(NAME Valgrind.IndexAllocationFailureSweeps
             COMMAND ${VALGRIND} -q --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect
                     --soname-synonyms=somalloc=nouserintercepts
                     $<TARGET_FILE:index_test> --gtest_filter=*OutOfMemory*)
  endif()
endif()

if(NOT CMAKE_CROSSCOMPILING AND NOT BRUNTEL_SANITIZE)
  # What users install, and the fuzz campaign, for a run from CTest
  # (`ctest -L package`, `ctest -L fuzz`); the test presets leave them out,
  # as they build trees of their own, and the test command runs the same
  # scripts as parts of their own.
  add_test(NAME Package.Deb COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_tool.sh)
  add_test(NAME Package.Zip COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_zip.sh)
  add_test(NAME Fuzz.Campaign COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh)
  set_tests_properties(Package.Deb Package.Zip Fuzz.Campaign PROPERTIES
                       TIMEOUT 1800 RUN_SERIAL ON)
  set_tests_properties(Package.Zip PROPERTIES DEPENDS Package.Deb)
endif()

# The guard itself. Each row plants code in a folder that reaches for a
# function of another folder (tests/layering/planted_call.cc.in) and links
# it as the calling folder's test binary links. Where the layers forbid the
# call, that must fail for want of exactly that function, while the same
# code links with every library of the product; where they allow it, it
# must link, which shows the test binary's libraries are there at all.
# scripts/check_layers.sh checks that every pair its table forbids has a
# row here, and that the rows agree with it.
#
# The function reached for in each folder, declared by hand in namespace
# bruntel:
set(BRUNTEL_REACHED_index
    "struct FindResult findEntry(struct IndexNode*, const class IndexEntry&)")
set(BRUNTEL_REACHED_dos "std::string upperCased(std::string_view)")
set(BRUNTEL_REACHED_heap
    "void* allocateAligned(std::size_t, std::size_t) noexcept")
set(BRUNTEL_REACHED_host "class Host& nativeHost()")
set(BRUNTEL_REACHED_cmdline
    "void splitArguments(std::string_view, class StringList&)")
set(BRUNTEL_REACHED_builder
    "void writeTopic(class TextWriter&, const class IndexTree&, std::string_view)")

# What the rows check is the link graph CMake makes, the same in every
# Linux build whatever its compiler, linker and flags: the native build
# without sanitizers links them for Linux, and the Windows build, whose host
# library differs, for Windows; the cross and sanitizer builds would only
# repeat the native one.
set(BRUNTEL_PLANTED_CALLS OFF)
if(WIN32 OR NOT (CMAKE_CROSSCOMPILING OR BRUNTEL_SANITIZE))
  set(BRUNTEL_PLANTED_CALLS ON)
endif()

# A planted call from `from`, linked as its test binary `tests` links, into
# `into`, which must fail to link or must link (`verdict`).
function(bruntel_planted_call from tests into verdict)
  if(NOT BRUNTEL_PLANTED_CALLS)
    return()
  endif()
  set(PLANTED_FROM ${from})
  set(PLANTED_INTO ${into})
  set(PLANTED_DECLARATION ${BRUNTEL_REACHED_${into}})
  string(REGEX MATCH "([A-Za-z_][A-Za-z_0-9]*)\\(" match
         "${PLANTED_DECLARATION}")
  set(PLANTED_NAME ${CMAKE_MATCH_1})
  set(probe planted_${from}_to_${into})
  set(source ${CMAKE_BINARY_DIR}/layering/${probe}.cc)
  configure_file(${CMAKE_SOURCE_DIR}/tests/layering/planted_call.cc.in
                 ${source} @ONLY)
  # One object, compiled once, for both links.
  add_library(${probe}_code OBJECT EXCLUDE_FROM_ALL ${source})
  add_executable(${probe} EXCLUDE_FROM_ALL)
  target_link_libraries(${probe} PRIVATE ${probe}_code
                        $<TARGET_PROPERTY:${tests},LINK_LIBRARIES>)
  add_executable(${probe}_everything EXCLUDE_FROM_ALL)
  # The tool's libraries, and the heap, which the tool links only when it
  # has its own operator new.
  target_link_libraries(${probe}_everything PRIVATE ${probe}_code
                        $<TARGET_PROPERTY:${tests},LINK_LIBRARIES>
                        $<TARGET_PROPERTY:bruntel,LINK_LIBRARIES> bruntel_heap)
  foreach(target ${probe} ${probe}_everything)
    target_link_options(${target} PRIVATE ${BRUNTEL_TEST_LINK_OPTIONS})
  endforeach()
  set(test Layering.${from}_to_${into}_${verdict})
  add_test(NAME ${test}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/layering/check_planted_call.sh
                   ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${probe} ${PLANTED_NAME}
                   ${verdict})
  # One build at a time in the tree.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_tree
                       TIMEOUT 300)
endfunction()
function(bruntel_forbidden_call from tests into)
  bruntel_planted_call(${from} ${tests} ${into} fails)
endfunction()
function(bruntel_allowed_call from tests into)
  bruntel_planted_call(${from} ${tests} ${into} links)
endfunction()

# The host's test binary on Windows is the Win32 adapter's.
set(host_tests host_test)
if(WIN32)
  set(host_tests win32_host_test)
endif()

#                      from     its tests       into
bruntel_forbidden_call(index    index_test      dos)
bruntel_forbidden_call(index    index_test      heap)
bruntel_forbidden_call(index    index_test      host)
bruntel_forbidden_call(index    index_test      cmdline)
bruntel_forbidden_call(index    index_test      builder)
bruntel_forbidden_call(dos      dos_test        index)
bruntel_forbidden_call(dos      dos_test        heap)
bruntel_forbidden_call(dos      dos_test        host)
bruntel_forbidden_call(dos      dos_test        cmdline)
bruntel_forbidden_call(dos      dos_test        builder)
bruntel_forbidden_call(heap     heap_test       index)
bruntel_forbidden_call(heap     heap_test       dos)
bruntel_forbidden_call(heap     heap_test       host)
bruntel_forbidden_call(heap     heap_test       cmdline)
bruntel_forbidden_call(heap     heap_test       builder)
bruntel_forbidden_call(host     ${host_tests}   index)
bruntel_forbidden_call(host     ${host_tests}   heap)
bruntel_forbidden_call(host     ${host_tests}   cmdline)
bruntel_forbidden_call(host     ${host_tests}   builder)
bruntel_forbidden_call(cmdline  cmdline_test    index)
bruntel_forbidden_call(cmdline  cmdline_test    heap)
bruntel_forbidden_call(cmdline  cmdline_test    builder)
bruntel_forbidden_call(builder  builder_test    heap)

# And one call each test binary may make.
bruntel_allowed_call(index      index_test      index)
bruntel_allowed_call(dos        dos_test        dos)
bruntel_allowed_call(heap       heap_test       heap)
bruntel_allowed_call(host       ${host_tests}   dos)
bruntel_allowed_call(cmdline    cmdline_test    dos)
bruntel_allowed_call(builder    builder_test    cmdline)

# The kind of each test added by name; the discovered ones have theirs.
get_property(tests DIRECTORY PROPERTY TESTS)
foreach(test ${tests})
  if(test MATCHES "^Fuzz")
    set(label fuzz)
  elseif(test MATCHES "^Package\\.")
    set(label package)
  elseif(test MATCHES "^(ToolTest|ToolTable|CheckTable|Compare|Executable|Corpora|EditorForms)\\.")
    set(label tool)
  else()
    set(label unit)
  endif()
  set_property(TEST ${test} APPEND PROPERTY LABELS ${label})
endforeach()
