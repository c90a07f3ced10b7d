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
