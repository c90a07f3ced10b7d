# Header-only libraries from the build machine's /usr/include (Debian's packages), for the
# native and the cross build alike.
#
# track_header_library(TARGET target HEADER file FOLDER folder PACKAGE package)
# makes the INTERFACE target that puts FOLDER (the folder of /usr/include holding HEADER,
# such as CLI for CLI/CLI.hpp) on a target's include path. A cross build sees it through a
# folder of the build tree that holds only a link to FOLDER, never all of /usr/include,
# whose C library's headers are not the target's. Stops with the package to install when
# HEADER is not found.
function(track_header_library)
  cmake_parse_arguments(H "" "TARGET;HEADER;FOLDER;PACKAGE" "" ${ARGN})
  find_path(${H_TARGET}_INCLUDE_DIR ${H_HEADER} PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${H_TARGET}_INCLUDE_DIR)
    message(FATAL_ERROR "${H_HEADER} is not found: install Debian's ${H_PACKAGE} "
                        "(scripts/install-deps.sh does)")
  endif()
  add_library(${H_TARGET} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    set(only ${CMAKE_BINARY_DIR}/header-libraries/${H_TARGET})
    file(MAKE_DIRECTORY ${only})
    file(CREATE_LINK ${${H_TARGET}_INCLUDE_DIR}/${H_FOLDER} ${only}/${H_FOLDER} SYMBOLIC)
    target_include_directories(${H_TARGET} SYSTEM INTERFACE ${only})
  else()
    target_include_directories(${H_TARGET} SYSTEM INTERFACE ${${H_TARGET}_INCLUDE_DIR})
  endif()
endfunction()
