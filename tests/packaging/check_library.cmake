# Installs the library (the Development component of BUILD_DIR) under PREFIX
# and uses it as the README says: the example of docs/example built with the
# CMake package (asking for version 1.0, which any 1.x gives) and with the
# README's pkg-config command, each run; the public headers compiled clean,
# each alone and together, under -Wconversion -Wsign-conversion with the
# version macros; no symbol
# of the library outside its namespace; and find_package(Tessarion QUIET)
# without libxxhash going on with Tessarion_FOUND false.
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

# pkg-config, the README's command:
#   g++ -std=c++20 prog.cpp $(pkg-config --cflags --libs tessarion)
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs tessarion)
separate_arguments(flags UNIX_COMMAND "${output}")
run("compiling the example with pkg-config" ${CXX} -std=c++20
    ${EXAMPLE}/optimal_lengths.cpp ${flags} -o ${WORK}/optimal-lengths)
check_output(${WORK}/optimal-lengths)

# The headers under strict warnings, and the version macros.
file(WRITE ${WORK}/headers.cpp [=[
#include <tessarion/tessarion.h>
#include <cstring>
static_assert(TESSARION_VERSION_MAJOR >= 1 && TESSARION_VERSION_MINOR >= 0 &&
              TESSARION_VERSION_PATCH >= 0);
static_assert(TESSARION_VERSION_NUMBER ==
              TESSARION_VERSION_MAJOR * 10000 + TESSARION_VERSION_MINOR * 100 +
                  TESSARION_VERSION_PATCH);
int main() { return std::strcmp(tessarion::Version(), TESSARION_VERSION_STRING) != 0; }
]=])
# Each installed header alone, under the same warnings.
file(GLOB installed_headers ${PREFIX}/include/tessarion/*.h)
foreach(header IN LISTS installed_headers)
  get_filename_component(name ${header} NAME)
  file(WRITE ${WORK}/alone.cpp "#include <tessarion/${name}>\n")
  run("compiling tessarion/${name} alone" ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wsign-conversion -Werror -fsyntax-only ${WORK}/alone.cpp ${flags})
endforeach()
run("compiling the headers with every warning" ${CXX} -std=c++20 -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Werror ${WORK}/headers.cpp ${flags}
    -o ${WORK}/headers)
run("the version macros against Version()" ${WORK}/headers)

# Every symbol the archive defines for others is in the namespace tessarion
# (or an instance of a standard template, which the linker merges).
find_program(NM NAMES ${CMAKE_NM} nm REQUIRED)
run("nm" ${NM} -C -g --defined-only ${PREFIX}/${LIBDIR}/libtessarion.a)
string(REPLACE "\n" ";" lines "${output}")
foreach(line ${lines})
  if(line MATCHES "^[0-9a-f]+ [TDRB] (.*)$" AND NOT CMAKE_MATCH_1 MATCHES "tessarion::")
    message(FATAL_ERROR "a symbol outside the namespace tessarion: ${CMAKE_MATCH_1}")
  endif()
endforeach()

# find_package(Tessarion QUIET) where pkg-config finds no libxxhash.
file(WRITE ${WORK}/quiet/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.22)
project(Quiet LANGUAGES CXX)
find_package(Tessarion 1.0 QUIET)
message(STATUS "Tessarion_FOUND=[${Tessarion_FOUND}]")
]=])
file(MAKE_DIRECTORY ${WORK}/no-pkgconfig)
run("find_package(Tessarion QUIET) without libxxhash" ${CMAKE_COMMAND} -E env
    PKG_CONFIG_LIBDIR=${WORK}/no-pkgconfig PKG_CONFIG_PATH=${WORK}/no-pkgconfig
    ${CMAKE_COMMAND} -S ${WORK}/quiet -B ${WORK}/quiet/build -DCMAKE_PREFIX_PATH=${PREFIX})
if(NOT output MATCHES "Tessarion_FOUND=\\[(0|FALSE)\\]")
  message(FATAL_ERROR "find_package(Tessarion QUIET) without libxxhash said:\n${output}")
endif()
file(REMOVE_RECURSE ${PREFIX} ${WORK})
