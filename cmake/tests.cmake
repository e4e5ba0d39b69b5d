# The unit tests, for the Linux and the Windows build alike. Each product
# folder has a test binary that links only that folder's library, what the
# folder may use and test support that uses nothing more, so that a call
# pointing the wrong way fails to link; the Layering tests show that it
# does. Before including this, a build sets:
#   BRUNTEL_GTEST, BRUNTEL_GTEST_MAIN   the GoogleTest targets to link
#   BRUNTEL_TEST_LINK_OPTIONS           link options of every test binary
#   BRUNTEL_TEST_PROPERTIES             properties of every discovered test

function(bruntel_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 TEST "EXCLUDE_FROM_ALL" ""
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
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ${BRUNTEL_TEST_PROPERTIES})
  endif()
endfunction()

bruntel_unit_test(index_test
  SOURCES index/index_entry_test.cc index/index_tree_test.cc
          index/node_search_test.cc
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
                  SOURCES heap/region_new_test.cc heap/region_new.cc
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
target_compile_definitions(builder_test PRIVATE
                           BRUNTEL_VERSION="${PROJECT_VERSION}")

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
    "struct FindResult findEntry(const class IndexTree&, const class IndexEntry&)")
set(BRUNTEL_REACHED_dos "std::string upperCased(std::string_view)")
set(BRUNTEL_REACHED_heap
    "void* allocateAligned(std::size_t, std::size_t) noexcept")
set(BRUNTEL_REACHED_host "class Host& nativeHost()")
set(BRUNTEL_REACHED_cmdline
    "void splitArguments(std::string_view, class StringList&)")
set(BRUNTEL_REACHED_builder
    "void writeTopic(class TextWriter&, const class IndexTree&, std::string_view)")

# A planted call from `from`, linked as its test binary `tests` links, into
# `into`, which must fail to link or must link (`verdict`).
function(bruntel_planted_call from tests into verdict)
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
  add_executable(${probe} EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${probe} PRIVATE
                        $<TARGET_PROPERTY:${tests},LINK_LIBRARIES>)
  add_executable(${probe}_everything EXCLUDE_FROM_ALL ${source})
  # The tool's libraries, and the heap, which the tool links only when it
  # has its own operator new.
  target_link_libraries(${probe}_everything PRIVATE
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
