# Warning, sanitizer and link flags for every target of the project, in one place.
add_library(track_flags INTERFACE)

if(MSVC)
  target_compile_options(track_flags INTERFACE /W4 /permissive-)
  if(TRACK_WERROR)
    target_compile_options(track_flags INTERFACE /WX)
  endif()
else()
  target_compile_options(track_flags INTERFACE -Wall -Wextra -Wpedantic
    -Werror=return-type -Werror=format-security)
  if(TRACK_WERROR)
    target_compile_options(track_flags INTERFACE -Werror)
  endif()
endif()

if(TRACK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TRACK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # Asio's headers (the live view's server) use std::atomic_thread_fence, which GCC warns
  # ThreadSanitizer cannot see; the view's state is handed over under a mutex, not by fences.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()
option(TRACK_FUZZ_COVERAGE "With TRACK_FUZZ: source-based coverage, to measure the fuzz corpora" OFF)
if(TRACK_FUZZ_COVERAGE)
  # Replays a corpus for its coverage figures; no fuzzing feedback is needed then.
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
elseif(TRACK_FUZZ)
  # Coverage feedback for libFuzzer in every library that the fuzz targets link, optimised
  # as libFuzzer's own guidance has it: the Debug build's -O0 spent most of each execution
  # in calls of inline helpers (iterators, vector access, Matrix4::at). The sanitizers and
  # the debug information stay.
  add_compile_options(-fsanitize=fuzzer-no-link -O1)
endif()

if(WIN32 AND NOT MSVC)
  # A user's machine needs nothing but system DLLs: GCC, C++ and thread run-times are linked in.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# --- Hardening of the shipped binaries ------------------------------------------------------
# Address-space randomisation and non-executable data for every binary; tests/hardening reads
# the built files' headers and fails when one of these is missing.
if(WIN32 AND NOT MSVC)
  # ASLR and DEP; high-entropy (64-bit) ASLR only where the image is 64-bit.
  target_link_options(track_flags INTERFACE LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(track_flags INTERFACE LINKER:--high-entropy-va)
  endif()
elseif(NOT WIN32 AND NOT APPLE)
  # Executables are position independent (randomised) wherever the toolchain can link them so.
  include(CheckPIESupported)
  check_pie_supported()
  # Read-only relocations resolved at load, a non-executable stack, stack canaries, and
  # fortified C library calls where the compiler optimises (glibc requires it).
  target_link_options(track_flags INTERFACE LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
  target_compile_options(track_flags INTERFACE -fstack-protector-strong
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
# --- End of hardening ------------------------------------------------------------------------

if(NOT WIN32 AND NOT APPLE)
  # Shared libraries must resolve every symbol at link time (sanitizer run-times come from the host).
  if(NOT TRACK_SANITIZE AND NOT TRACK_TSAN AND NOT TRACK_FUZZ)
    set(TRACK_NO_UNDEFINED -Wl,--no-undefined)
  endif()
endif()

# Applies the project's flags to a target.
function(track_target target)
  target_link_libraries(${target} PRIVATE track_flags)
endfunction()

# Applies the flags of a loadable module (plug-in, simulator, calibration library).
function(track_module target)
  track_target(${target})
  if(TRACK_NO_UNDEFINED)
    target_link_options(${target} PRIVATE ${TRACK_NO_UNDEFINED})
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "")
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "lib")
  endif()
endfunction()
