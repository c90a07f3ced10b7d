# Included by tests/platform/CMakeLists.txt: the tests where the POSIX and the Win32 layers
# could part ways, and the clock tests of platform_tests once more in other time zones.

# A module with one known export, built beside the test executable.
add_library(platform_parity_module MODULE ParityModule.cpp)
track_module(platform_parity_module)
target_include_directories(platform_parity_module PRIVATE ${PROJECT_SOURCE_DIR})
if(NOT WIN32)
  # Gives the module a soname, as the vendor library has, so a bare name finds it once loaded.
  target_link_options(platform_parity_module PRIVATE
    -Wl,-soname,$<TARGET_FILE_NAME:platform_parity_module>)
endif()

track_test(platform_parity_tests SOURCES PlatformParityTest.cpp LIBS track_platform)
add_dependencies(platform_parity_tests platform_parity_module)
# Module and test side by side, so that the executable's folder leads to the module.
set_target_properties(platform_parity_module platform_parity_tests PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
track_native_path(parity_module_path "$<TARGET_FILE:platform_parity_module>")
target_compile_definitions(platform_parity_tests PRIVATE
  PARITY_MODULE_PATH="${parity_module_path}"
  PARITY_MODULE_NAME="$<TARGET_FILE_NAME:platform_parity_module>")

# The build machines run in UTC, where a wrong sign of the zone offset or a daylight-saving
# hour counted twice cannot show; these zones west and east of UTC, with and without
# daylight saving, show them. Under Wine the C run-time reads TZ itself and applies US
# daylight-saving rules to any zone, while Wine's system follows the zone's own rules, so a
# zone with other rules is checked natively only.
set(clock_zones "utc=UTC0" "us_rules=EST5EDT,M3.2.0,M11.1.0" "east_no_dst=ABC-10")
if(NOT WIN32)
  list(APPEND clock_zones "southern_rules=AEST-10AEDT,M10.1.0,M4.1.0/3")
endif()
foreach(zone IN LISTS clock_zones)
  string(REPLACE "=" ";" zone_parts "${zone}")
  list(GET zone_parts 0 zone_name)
  list(GET zone_parts 1 zone_tz)
  add_test(NAME platform_clock_in_zone_${zone_name}
    COMMAND platform_tests --gtest_filter=Clock.*)
  # At least one test must pass and none fail: a filter that matched nothing would pass.
  set_tests_properties(platform_clock_in_zone_${zone_name} PROPERTIES
    ENVIRONMENT "TZ=${zone_tz}" TIMEOUT 120
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9]"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endforeach()
