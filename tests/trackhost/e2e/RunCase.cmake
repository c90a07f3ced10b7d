# Runs one end-to-end case of the installed trackhost and checks it:
#   cmake -DHOST=... -DPREFIX=... -DCASES=... -DWORK=... -DARGS=a|b|c -DEXIT=0
#         [-DEMULATOR=...] [-DDRIVE=Z:] [-DEXPECTED=file] [-DOUTPUT=file -DEXPECTED_OUTPUT=file]
#         [-DREQUIRE=regex] [-DREQUIRE_STDERR=regex] [-DFORBID=regex] [-DPIPE_LINES=n]
#         [-DREMOVE=file]
#         -P RunCase.cmake
#
# ARGS are trackhost's arguments separated by "|"; @PREFIX@, @CASES@ and @WORK@ in them
# become those folders as the program sees them (behind DRIVE under Wine). Standard
# output is normalised (below) and compared whole with EXPECTED; with OUTPUT, the file
# trackhost wrote is normalised and compared with EXPECTED_OUTPUT; REQUIRE must match the
# normalised standard output before progress lines are dropped, REQUIRE_STDERR the
# normalised standard error, and FORBID neither of them. PIPE_LINES pipes standard output into "head -n n", which
# closes the pipe after n lines; EXIT is then trackhost's status. With the environment
# variable TRACK_E2E_UPDATE=1 the normalised results are written into the expected files
# instead of compared (review them before committing).
#
# Normalising makes the Linux and the Windows runs comparable with one expected file and
# takes out what varies from run to run: line ends, path separators and folders, the file
# names of the plug-in, the vendor library and the calibration library, durations, rates
# and time stamps, and progress lines.
cmake_minimum_required(VERSION 3.25)

foreach(required HOST PREFIX CASES WORK EXIT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunCase.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED DRIVE)
  set(DRIVE "")
endif()

string(REPLACE "|" ";" arguments "${ARGS}")
list(TRANSFORM arguments REPLACE "@PREFIX@" "${DRIVE}${PREFIX}")
list(TRANSFORM arguments REPLACE "@CASES@" "${DRIVE}${CASES}")
list(TRANSFORM arguments REPLACE "@WORK@" "${DRIVE}${WORK}")

if(DEFINED OUTPUT)
  file(REMOVE "${OUTPUT}")
endif()
if(DEFINED REMOVE)
  file(REMOVE "${REMOVE}")
endif()
if(DEFINED PIPE_LINES)
  execute_process(
    COMMAND ${EMULATOR} "${HOST}" ${arguments}
    COMMAND head -n ${PIPE_LINES}
    WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    RESULTS_VARIABLE statuses
    TIMEOUT 100)
  list(GET statuses 0 status)
else()
  execute_process(
    COMMAND ${EMULATOR} "${HOST}" ${arguments}
    WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    RESULT_VARIABLE status
    TIMEOUT 100)
endif()

function(normalise text out_var)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  foreach(pair "PREFIX;${PREFIX}" "CASES;${CASES}" "WORK;${WORK}")
    list(GET pair 0 token)
    list(GET pair 1 folder)
    if(NOT "${DRIVE}" STREQUAL "")
      string(REPLACE "${DRIVE}${folder}" "<${token}>" text "${text}")
    endif()
    string(REPLACE "${folder}" "<${token}>" text "${text}")
  endforeach()
  foreach(pair "libvadizav.so;<PLUGIN>" "vadizav.dll;<PLUGIN>" "libisense.so;<VENDOR>"
               "isense.dll;<VENDOR>" "calib_example.so;<CALIB>" "calib_example.dll;<CALIB>")
    list(GET pair 0 name)
    list(GET pair 1 token)
    string(REPLACE "${name}" "${token}" text "${text}")
  endforeach()
  string(REGEX REPLACE " in [0-9]+\\.[0-9]+ s, " " in <T> s, " text "${text}")
  string(REGEX REPLACE "[0-9]+\\.[0-9] per second" "<R> per second" text "${text}")
  string(REGEX REPLACE "at most [0-9]+\\.[0-9]+ s without" "at most <T> s without" text "${text}")
  string(REGEX REPLACE "([,\t])[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9]([,\t])" "\\1<TIME>\\2"
         text "${text}")
  string(REGEX REPLACE "\"time\":[0-9]+\\.[0-9]+" "\"time\":<TIME>" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Reports the first line where actual and expected differ, and both texts.
function(compare what actual expected_file)
  if("$ENV{TRACK_E2E_UPDATE}" STREQUAL "1")
    file(WRITE "${expected_file}" "${actual}")
    message(STATUS "updated ${expected_file}")
    return()
  endif()
  if(NOT EXISTS "${expected_file}")
    message(FATAL_ERROR "${what}: no expected file ${expected_file}; actual:\n${actual}")
  endif()
  file(READ "${expected_file}" expected)
  if(actual STREQUAL expected)
    return()
  endif()
  # Lines as CMake lists: semicolons escaped, and brackets (which group list elements)
  # shown as braces.
  foreach(name actual expected)
    string(REPLACE ";" "\\;" ${name}_escaped "${${name}}")
    string(REPLACE "[" "{" ${name}_escaped "${${name}_escaped}")
    string(REPLACE "]" "}" ${name}_escaped "${${name}_escaped}")
  endforeach()
  string(REPLACE "\n" ";" actual_lines "${actual_escaped}")
  string(REPLACE "\n" ";" expected_lines "${expected_escaped}")
  list(LENGTH actual_lines actual_count)
  list(LENGTH expected_lines expected_count)
  set(line 0)
  while(line LESS actual_count AND line LESS expected_count)
    list(GET actual_lines ${line} a)
    list(GET expected_lines ${line} e)
    if(NOT a STREQUAL e)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  math(EXPR shown "${line} + 1")
  set(a "(no line)")
  set(e "(no line)")
  if(line LESS actual_count)
    list(GET actual_lines ${line} a)
  endif()
  if(line LESS expected_count)
    list(GET expected_lines ${line} e)
  endif()
  message(FATAL_ERROR "${what} differs from ${expected_file} at line ${shown}:\n"
                      "  expected: ${e}\n  actual:   ${a}\n"
                      "--- whole actual text:\n${actual}\n--- standard error:\n${stderr}")
endfunction()

normalise("${stdout}" shown)
if(DEFINED REQUIRE AND NOT shown MATCHES "${REQUIRE}")
  message(FATAL_ERROR "standard output does not match \"${REQUIRE}\":\n${shown}\n"
                      "--- standard error:\n${stderr}")
endif()
normalise("${stderr}" shown_stderr)
if(DEFINED REQUIRE_STDERR AND NOT shown_stderr MATCHES "${REQUIRE_STDERR}")
  message(FATAL_ERROR "standard error does not match \"${REQUIRE_STDERR}\":\n${shown_stderr}\n"
                      "--- standard output:\n${shown}")
endif()
if(DEFINED FORBID AND ("${shown}" MATCHES "${FORBID}" OR "${shown_stderr}" MATCHES "${FORBID}"))
  message(FATAL_ERROR "the output matches \"${FORBID}\", which it must not:\n${shown}\n"
                      "--- standard error:\n${shown_stderr}")
endif()
string(REGEX REPLACE "[^\n]*trackhost: INFO: cycle [0-9]+ after [^\n]* records written\\.\n" ""
       shown "${shown}")

if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "trackhost exited with ${status}, expected ${EXIT}:\n${shown}\n"
                      "--- standard error:\n${stderr}")
endif()
if(DEFINED EXPECTED)
  compare("standard output" "${shown}" "${EXPECTED}")
endif()
if(DEFINED OUTPUT)
  if(NOT EXISTS "${OUTPUT}")
    message(FATAL_ERROR "trackhost wrote no ${OUTPUT}:\n${shown}")
  endif()
  file(READ "${OUTPUT}" written)
  normalise("${written}" written)
  compare("${OUTPUT}" "${written}" "${EXPECTED_OUTPUT}")
endif()
