# Cross build for 32-bit Windows (i686) with Debian's MinGW-w64.
#
# The -posix compilers are used: the default (win32 thread model) C++ library has no
# std::thread or std::mutex, which the tests and GoogleTest need. The run-times are linked
# statically (cmake/CompilerFlags.cmake), so the DLLs and EXEs import only system DLLs.
# Test executables run under Wine through the cross-compiling emulator, so ctest and
# gtest_discover_tests run them like native ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TRACK_MINGW_TRIPLE i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TRACK_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TRACK_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TRACK_MINGW_TRIPLE}-windres)

# Single-precision arithmetic in SSE registers, rounded to float at every step as on the
# 64-bit build. The x87 default keeps intermediate values in 80-bit registers (GCC's C++
# front end before 13 ignores -fexcess-precision=standard), so decoded fixed-point values and
# their comparisons would differ from the native build. MSVC also builds for SSE2 by default.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Libraries and headers come only from the target's sysroot; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TRACK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs a Windows executable under Wine in the project's own Wine prefix (scripts/wine-run.sh
# sets it up on first use and keeps Wine's diagnostics quiet).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
cmake_path(NORMAL_PATH CMAKE_CROSSCOMPILING_EMULATOR)
