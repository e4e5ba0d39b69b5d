# The unit tests, for the Linux and the Windows build alike. Each product
# folder has a test binary that links only that folder's library, what the
# folder may use and test support that uses nothing more, so that a call
# pointing the wrong way fails to link; the Layering tests show that it
# does. Before including this, a build sets:
#   BRUNTEL_GTEST, BRUNTEL_GTEST_MAIN   the GoogleTest targets to link
#   BRUNTEL_TEST_LINK_OPTIONS           link options of every test binary
#   BRUNTEL_TEST_PROPERTIES             properties of every discovered test
#   BRUNTEL_HOST_LIBRARY                the host adapter's library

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

# Compiled once for the index's test binary and the layering probes below.
add_library(bruntel_index_test_objects OBJECT index/index_entry_test.cc
            index/index_tree_test.cc index/node_search_test.cc)
target_link_libraries(bruntel_index_test_objects PRIVATE ${BRUNTEL_GTEST})
set(BRUNTEL_INDEX_TEST_SUPPORT bruntel_test_tree bruntel_test_alloc)
bruntel_unit_test(index_test
  SOURCES $<TARGET_OBJECTS:bruntel_index_test_objects>
  LIBRARIES bruntel_index ${BRUNTEL_INDEX_TEST_SUPPORT})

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

# The guard itself: the index's test binary, built once more with index
# code that calls into dos/ (declared by hand, as a careless forward
# declaration would), must fail to link, while the same code calling only
# the index links.
foreach(call allowed wrong)
  add_library(bruntel_index_${call}_call EXCLUDE_FROM_ALL
              tests/layering/planted_call.cc)
  target_compile_definitions(bruntel_index_${call}_call PRIVATE
                             PLANTED_CALL_$<UPPER_CASE:${call}>)
  target_link_libraries(bruntel_index_${call}_call PUBLIC bruntel_index)
  bruntel_unit_test(layering_probe_${call} EXCLUDE_FROM_ALL
    SOURCES $<TARGET_OBJECTS:bruntel_index_test_objects>
            tests/layering/probe_test.cc
    LIBRARIES bruntel_index_${call}_call ${BRUNTEL_INDEX_TEST_SUPPORT})
endforeach()
add_test(NAME Layering.AWrongCallFailsToLink
         COMMAND ${CMAKE_SOURCE_DIR}/tests/layering/check_probe.sh
                 ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(Layering.AWrongCallFailsToLink PROPERTIES
                     TIMEOUT 300)
