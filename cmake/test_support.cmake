# Test support, on the top floor: it may use every product folder, and none
# of them uses it. Each piece links only what it needs, so that a test
# binary linking it gains no layer its own folder may not use.
if(BRUNTEL_TESTS)
  # The tests' own operator new, for allocation-failure sweeps. It reaches
  # the system through the heap's seam, compiled with it into one object in
  # which every name of namespace bruntel but bruntel::test's is made local,
  # so that a test binary linking it still reaches no function of the heap.
  add_library(bruntel_test_alloc_parts OBJECT testing/alloc_fail.cc
              ${BRUNTEL_SYSTEM_MEMORY})
  target_link_libraries(bruntel_test_alloc_parts PRIVATE ${BRUNTEL_GTEST})
  set(merged ${CMAKE_BINARY_DIR}/test_alloc${CMAKE_CXX_OUTPUT_EXTENSION})
  add_custom_command(OUTPUT ${merged}
    COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -o ${merged}.parts
            $<TARGET_OBJECTS:bruntel_test_alloc_parts>
    COMMAND ${CMAKE_OBJCOPY} --wildcard --localize-symbol=!_ZN7bruntel4test*
            --localize-symbol=_ZN7bruntel* ${merged}.parts ${merged}
    DEPENDS $<TARGET_OBJECTS:bruntel_test_alloc_parts>
    COMMAND_EXPAND_LISTS VERBATIM)
  add_library(bruntel_test_alloc STATIC ${merged})
  set_target_properties(bruntel_test_alloc PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(bruntel_test_alloc PUBLIC ${BRUNTEL_GTEST})
endif()
add_library(bruntel_test_tree testing/tree_check.cc)
target_link_libraries(bruntel_test_tree PUBLIC bruntel_index)
# The in-memory adapter and the fault wrapper around any adapter.
add_library(bruntel_test_host testing/fake_host.cc testing/faulty_host.cc)
target_link_libraries(bruntel_test_host PUBLIC bruntel_dos)
if(NOT WIN32)
  # Scratch directories and child processes on a POSIX host.
  add_library(bruntel_test_process testing/scratch_dir.cc
              testing/run_process.cc)
  target_link_libraries(bruntel_test_process PUBLIC bruntel_dos)
endif()

# What the fuzz targets and their replays link.
add_library(bruntel_fuzz_support INTERFACE)
target_link_libraries(bruntel_fuzz_support INTERFACE bruntel_builder
                      bruntel_test_host bruntel_test_tree)
