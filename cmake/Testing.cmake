# GoogleTest: Debian's installed libraries for the native build, built from Debian's
# googletest sources for a cross build (they are not prebuilt for the target).
if(CMAKE_CROSSCOMPILING)
  set(TRACK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${TRACK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Newer GoogleTest sources name their targets GTest::... themselves.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(TRACK_TEST_PROPERTIES TIMEOUT 120)

# What sim/README.md tells a user to set so that a host finds the simulator: the scenario
# file in ISENSE_SIM_SCENARIO, and the simulator's folder on the library search path
# (LD_LIBRARY_PATH on Linux, WINEPATH for the Windows processes under Wine, PATH on
# Windows itself). Tests whose result depends on the default unit or on which vendor
# library the search finds run with both cleared: TRACK_CLEAR_USER_ENVIRONMENT is the
# ENVIRONMENT_MODIFICATION value that does it.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(track_library_path_variable WINEPATH)
elseif(WIN32)
  set(track_library_path_variable PATH)
else()
  set(track_library_path_variable LD_LIBRARY_PATH)
endif()
set(TRACK_CLEAR_USER_ENVIRONMENT "ISENSE_SIM_SCENARIO=unset:;${track_library_path_variable}=unset:")

# Clears the user's environment above for every test that gtest_discover_tests finds in
# target. A value of several operations does not pass whole through the discovery's
# PROPERTIES, so a script included after the discovered tests sets it on their list.
function(track_test_without_user_environment target)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${script}"
    "# Written by track_test_without_user_environment (cmake/Testing.cmake).\n"
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT_MODIFICATION \"${TRACK_CLEAR_USER_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
if(TRACK_TSAN)
  list(APPEND TRACK_TEST_PROPERTIES ENVIRONMENT
    "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt")
endif()

# Adds a test executable from sources, linked with GoogleTest's main and the given libraries.
# Every test case is registered with CTest (under Wine for Win32 builds, through the emulator).
function(track_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  track_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${TRACK_TEST_PROPERTIES})
endfunction()

# Sets <out-var> to the form of an absolute build-machine path (or a generator expression
# that gives one, such as $<TARGET_FILE:...>) in which a test executable can open it. Natively
# that is the path itself. Under Wine the build machine's root is drive Z:, so the path gets
# that drive in front; its forward slashes stay, as Windows and Wine accept them in a drive
# path, which keeps the value free of backslashes that CMake, make and C++ would each escape.
# Example: track_native_path(lib "$<TARGET_FILE:my_module>")
#          target_compile_definitions(my_tests PRIVATE MY_MODULE_PATH="${lib}")
function(track_native_path out_var path)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(${out_var} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out_var} "${path}" PARENT_SCOPE)
  endif()
endfunction()
