# Runs every command that trackhost's help and the READMEs show, from a copy of the
# installed examples, and checks that each one works (exit 0) and that each one that uses
# an example's configuration also plays that example's own scenario:
#   cmake -DHOST=... -DPREFIX=... -DWORK=... -DREADMES=a.md|b.md [-DEMULATOR=...]
#         -P DocumentedCommands.cmake
# Commands are the lines after "Examples" in the help that start with "trackhost ", and
# the lines in the READMEs that start with "./trackhost ".
cmake_minimum_required(VERSION 3.25)

foreach(required HOST PREFIX WORK READMES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "DocumentedCommands.cmake needs -D${required}=...")
  endif()
endforeach()

set(folder "${WORK}/documented")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
file(COPY "${PREFIX}/examples" DESTINATION "${folder}")

execute_process(COMMAND ${EMULATOR} "${HOST}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trackhost --help exited with ${status}")
endif()
string(REPLACE "\r" "" help "${help}")
string(FIND "${help}" "\nExamples" start)
if(start LESS 0)
  message(FATAL_ERROR "the help shows no examples:\n${help}")
endif()
string(SUBSTRING "${help}" ${start} -1 examples)
string(REGEX MATCHALL "\n  trackhost [^\n]+" commands "${examples}")
list(LENGTH commands help_commands)
if(help_commands EQUAL 0)
  message(FATAL_ERROR "no command among the help's examples:\n${examples}")
endif()

string(REPLACE "|" ";" READMES "${READMES}")
foreach(readme ${READMES})
  file(READ "${readme}" text)
  string(REGEX MATCHALL "\n\\./trackhost [^\n]+" found "${text}")
  list(APPEND commands ${found})
endforeach()

foreach(command ${commands})
  string(STRIP "${command}" command)
  string(REGEX REPLACE "^(\\./)?trackhost " "" words "${command}")
  # The live view's port belongs to the machine, where another run may hold it: the
  # command listens on a free port instead (--view 0), and otherwise runs as shown.
  string(REGEX REPLACE "--view( [0-9a-z.:]+)?( |$)" "--view 0\\2" words "${words}")
  separate_arguments(arguments UNIX_COMMAND "${words}")
  # An example's configuration goes with its own scenario, or with a recording (--replay),
  # which the commands shown make of that scenario first.
  string(REGEX MATCHALL "examples/[a-z0-9-]+\\.cfg" configs "${words}")
  foreach(config ${configs})
    string(REGEX REPLACE "examples/([a-z0-9-]+)\\.cfg" "examples/scenarios/\\1.txt" scenario
                         "${config}")
    if(NOT words MATCHES "--sim[ =]${scenario}" AND NOT words MATCHES "--replay[ =]")
      message(FATAL_ERROR "\"${command}\" uses ${config} without its scenario ${scenario}")
    endif()
  endforeach()
  execute_process(COMMAND ${EMULATOR} "${HOST}" ${arguments}
                  WORKING_DIRECTORY "${folder}"
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status
                  TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "\"${command}\" exited with ${status}:\n${stdout}\n--- standard error:\n"
                        "${stderr}")
  endif()
  message(STATUS "passed: ${command}")
endforeach()
