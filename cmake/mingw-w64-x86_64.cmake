# Cross build for 64-bit Windows with Debian's mingw-w64 (win32 threads: a
# fully static .exe then needs no threading DLL).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tic_mingw_prefix x86_64-w64-mingw32)
# Prefer the win32-threads variants by name; the unsuffixed names follow
# whichever variant the system's alternatives point at.
find_program(CMAKE_C_COMPILER NAMES ${tic_mingw_prefix}-gcc-win32 ${tic_mingw_prefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${tic_mingw_prefix}-g++-win32 ${tic_mingw_prefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${tic_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tic_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
