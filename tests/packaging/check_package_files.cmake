# Builds the programs of BUILD_DIR alone, installs them under PREFIX and
# checks what the package carries: the programs, what a Linux desktop needs
# to find the window, the man pages, the completion and the AppStream data.
# VERSION is the project's version, CLI the tool, WINDOW whether the window
# is built.
cmake_minimum_required(VERSION 3.22)

# First as scripts/run.sh leaves the build: only the programs built.
set(programs tessarion-cli)
if(WINDOW)
  list(APPEND programs tessarion)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${programs}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building ${programs} failed: ${out}")
endif()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}: ${out}")
endif()

set(files
  bin/tessarion-cli
  share/man/man1/tessarion-cli.1.gz
  share/bash-completion/completions/tessarion-cli
  share/doc/tessarion/copyright
  share/doc/tessarion/changelog.gz
  share/doc/tessarion/examples/positions.txt)
if(WINDOW)
  list(APPEND files
    bin/tessarion
    share/applications/tessarion.desktop
    share/icons/hicolor/scalable/apps/tessarion.svg
    share/man/man1/tessarion.1.gz
    share/metainfo/org.tessarion.tessarion.metainfo.xml)
endif()
foreach(file ${files})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The sample positions stand on their own: they name no folder of the
# source tree.
file(READ ${PREFIX}/share/doc/tessarion/examples/positions.txt examples)
if(examples MATCHES "bench/")
  message(FATAL_ERROR "examples/positions.txt names a folder of the source tree")
endif()
if(WINDOW)
  file(STRINGS ${PREFIX}/share/applications/tessarion.desktop entry)
  foreach(line "Type=Application" "Exec=tessarion" "Icon=tessarion")
    if(NOT line IN_LIST entry)
      message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
  endforeach()
endif()

# The control data of the three packages (from CPack's settings, without
# building them): a synopsis of its own each (the first line of the
# description), the window's optional plugins recommended and the tool's
# bash completion suggested by the programs' package alone.
include(${BUILD_DIR}/CPackConfig.cmake)
set(synopses)
foreach(description CPACK_DEBIAN_PACKAGE_DESCRIPTION CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
                    CPACK_DEBIAN_PYTHON_DESCRIPTION)
  if(DEFINED ${description})
    string(REGEX REPLACE "\n.*" "" synopsis "${${description}}")
    list(APPEND synopses "${synopsis}")
  endif()
endforeach()
set(distinct ${synopses})
list(REMOVE_DUPLICATES distinct)
if(NOT synopses STREQUAL distinct OR CPACK_PACKAGE_DESCRIPTION_SUMMARY MATCHES "solver")
  message(FATAL_ERROR "the packages share a synopsis: ${synopses}")
endif()
if(CPACK_DEBIAN_PACKAGE_RECOMMENDS OR CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS OR
   CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS OR CPACK_DEBIAN_PACKAGE_SUGGESTS OR
   NOT CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS STREQUAL "bash-completion" OR
   (WINDOW AND NOT CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS MATCHES "qt6-wayland"))
  message(FATAL_ERROR "recommends and suggests are not the programs' package's alone")
endif()

# One version: the tool, the man pages and the release of the metainfo.
execute_process(COMMAND ${CLI} --version OUTPUT_VARIABLE said)
if(NOT said STREQUAL "tessarion-cli (Tessarion) ${VERSION}\n")
  message(FATAL_ERROR "tessarion-cli --version says '${said}', the project is ${VERSION}")
endif()
if(WINDOW)
  execute_process(COMMAND ${PREFIX}/bin/tessarion --version OUTPUT_VARIABLE said)
  if(NOT said STREQUAL "tessarion (Tessarion) ${VERSION}\n")
    message(FATAL_ERROR "tessarion --version says '${said}', the project is ${VERSION}")
  endif()
endif()
set(pages tessarion-cli.1)
if(WINDOW)
  list(APPEND pages tessarion.1)
endif()
foreach(page ${pages})
  file(READ ${BUILD_DIR}/packaging/${page} text)
  if(NOT text MATCHES "\n\\.TH [^\n]*\"Tessarion ${VERSION}\"")
    message(FATAL_ERROR "the man page ${page} does not carry version ${VERSION}")
  endif()
endforeach()
if(WINDOW)
  set(metainfo ${PREFIX}/share/metainfo/org.tessarion.tessarion.metainfo.xml)
  file(READ ${metainfo} text)
  if(NOT text MATCHES "<release version=\"${VERSION}\"")
    message(FATAL_ERROR "the metainfo's release is not ${VERSION}")
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "appstreamcli validate: ${out}")
    endif()
  endif()
endif()

# The completion script parses.
execute_process(COMMAND bash -n ${PREFIX}/share/bash-completion/completions/tessarion-cli
                RESULT_VARIABLE result ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the bash completion does not parse: ${out}")
endif()
file(REMOVE_RECURSE ${PREFIX})
