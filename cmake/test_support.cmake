# Test support, on the top floor: it may use every product folder, and none
# of them uses it. Each piece links only what it needs, so that a test
# binary linking it gains no layer its own folder may not use.
if(BRUNTEL_TESTS)
  # The tests' own operator new, for allocation-failure sweeps.
  add_library(bruntel_test_alloc testing/alloc_fail.cc)
  target_link_libraries(bruntel_test_alloc PUBLIC bruntel_heap ${BRUNTEL_GTEST})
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

# The batch path beside a plain model, for its unit test and its fuzzer.
add_library(bruntel_test_model testing/batch_model.cc)
target_link_libraries(bruntel_test_model PUBLIC bruntel_builder
                      bruntel_test_tree)

# What the fuzz targets and their replays link.
add_library(bruntel_fuzz_support INTERFACE)
target_link_libraries(bruntel_fuzz_support INTERFACE bruntel_builder
                      bruntel_test_host bruntel_test_tree bruntel_test_model)
