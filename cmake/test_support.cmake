# Test support, on the top floor: it may use every product folder, and none
# of them uses it. Each piece links only what it needs, so that a test
# binary linking it gains no layer its own folder may not use.

# The tests' own operator new, for allocation-failure sweeps and the batch
# model's failed allocations, in the fuzz build too. It reaches the system
# through the heap's seam, compiled with it as one source into one object
# in which every name of namespace bruntel but bruntel::test's is made
# local, so that a test binary linking it still reaches no function of the
# heap. (One source, not objects merged by a partial link: MinGW-w64's
# ld -r breaks the unwinding of an exception thrown through the merged
# code.)
add_library(bruntel_test_alloc_source OBJECT testing/alloc_fail.cc
            ${BRUNTEL_SYSTEM_MEMORY})
set_target_properties(bruntel_test_alloc_source PROPERTIES
                      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
set(object ${CMAKE_BINARY_DIR}/test_alloc${CMAKE_CXX_OUTPUT_EXTENSION})
add_custom_command(OUTPUT ${object}
  COMMAND ${CMAKE_OBJCOPY} --wildcard --localize-symbol=!_ZN7bruntel4test*
          --localize-symbol=_ZN7bruntel*
          $<TARGET_OBJECTS:bruntel_test_alloc_source> ${object}
  DEPENDS $<TARGET_OBJECTS:bruntel_test_alloc_source>
  VERBATIM)
add_library(bruntel_test_alloc STATIC ${object})
set_target_properties(bruntel_test_alloc PROPERTIES LINKER_LANGUAGE CXX)
target_link_libraries(bruntel_test_alloc PUBLIC ${BRUNTEL_GTEST})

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

# The index read through the scanner beside a plain model, for its unit
# test and its fuzzer, which link the tests' operator new with it.
add_library(bruntel_test_model testing/batch_model.cc)
target_link_libraries(bruntel_test_model PUBLIC bruntel_builder
                      bruntel_test_tree bruntel_test_alloc)

# What the fuzz targets and their replays link; fuzz_batch the model too.
add_library(bruntel_fuzz_support INTERFACE)
target_link_libraries(bruntel_fuzz_support INTERFACE bruntel_builder
                      bruntel_test_host bruntel_test_tree)
