# Installs the library (the Development component of BUILD_DIR) under PREFIX
# and builds the example of docs/example against the installed files twice:
# with the CMake package and with pkg-config. Each program must run and print
# what the library computes.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${PREFIX} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                        --component Development
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install --component Development failed: ${result}")
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(check_output program)
  run("${program}" ${program})
  if(NOT output MATCHES "3 7 4 1 15 10 12 14 0 8 11 5 13 6 2 9 +58 moves"
     OR NOT output MATCHES "solutions of 20 moves")
    message(FATAL_ERROR "${program} printed:\n${output}")
  endif()
endfunction()

# The CMake package.
run("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/cmake
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release)
run("building the example" ${CMAKE_COMMAND} --build ${WORK}/cmake)
check_output(${WORK}/cmake/optimal-lengths)

# pkg-config.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --static --cflags --libs tessarion)
separate_arguments(flags UNIX_COMMAND "${output}")
run("compiling the example with pkg-config" ${CXX} -std=c++20 -O2
    ${EXAMPLE}/optimal_lengths.cpp ${flags} -o ${WORK}/optimal-lengths)
check_output(${WORK}/optimal-lengths)
file(REMOVE_RECURSE ${PREFIX} ${WORK})
