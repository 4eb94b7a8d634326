# tessarion --help and --version (and their short forms) answer on standard
# output with exit status 0, without a display and without opening the
# window; without them and without a display it says so in one line and
# ends with status 1 (not Qt's abort). Run by CTest:
#   cmake -DPROGRAM=... -DVERSION=... -P command_line_test.cmake
set(cases
  "--version" "^tessarion \\(Tessarion\\) ${VERSION}\n$"
  "-V" "^tessarion \\(Tessarion\\) ${VERSION}\n$"
  "--help" "^Usage: tessarion .*--version.*TESSARION_TABLES"
  "-h" "^Usage: tessarion ")
while(cases)
  list(POP_FRONT cases option expected)
  # No display of any kind: the window could not open even if it tried.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM ${PROGRAM} ${option}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 30)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "${expected}")
    message(SEND_ERROR "tessarion ${option}: exit status ${status}\n"
                       "standard output:\n${out}\nstandard error:\n${err}")
  else()
    message(STATUS "tessarion ${option}: ok")
  endif()
endwhile()

# No display: one line that names the way out, status 1.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          --unset=QT_QPA_PLATFORM ${PROGRAM}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR
   NOT err MATCHES "^tessarion: no display [^\n]*neither DISPLAY nor WAYLAND_DISPLAY[^\n]*tessarion-cli[^\n]*\n$")
  message(SEND_ERROR "tessarion without a display: exit status ${status}\n"
                     "standard output:\n${out}\nstandard error:\n${err}")
else()
  message(STATUS "tessarion without a display: ok")
endif()
