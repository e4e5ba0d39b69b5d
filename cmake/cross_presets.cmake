# Prints each configure preset of CMakePresets.json that names a cross
# triple of its own, with the triple, one a line ("s390x s390x-linux-gnu"):
# scripts/test.sh runs each as a part and scripts/deps.sh installs each
# triple's compiler, so that an architecture is added by its preset alone.
#   cmake -P cmake/cross_presets.cmake
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON triple ERROR_VARIABLE none GET "${presets}" configurePresets
         ${index} cacheVariables BRUNTEL_CROSS_TRIPLE)
  if(NOT none)
    string(JSON name GET "${presets}" configurePresets ${index} name)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${name} ${triple}")
  endif()
endforeach()
