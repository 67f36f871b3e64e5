# What the Linux cross builds share (included by cmake/aarch64-linux-gnu.cmake
# and cmake/s390x-linux-gnu.cmake after they name the machine).
# The programs are linked statically, so qemu-user runs them with no
# target-side library tree; libpng has no Debian package for these machines
# installed here, so the builds leave PNG out (TIC_PNG=OFF).
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${tic_cross_triple}-gcc ${tic_cross_triple}-gcc-12 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${tic_cross_triple}-g++ ${tic_cross_triple}-g++-12 REQUIRED)
# The emulator ctest and add_custom_command run the built programs under.
find_program(tic_cross_emulator NAMES qemu-${tic_cross_qemu}-static qemu-${tic_cross_qemu})
if(tic_cross_emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${tic_cross_emulator})
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(TIC_PNG OFF CACHE BOOL "Write PNGs (libpng)")
set(TIC_BUILD_TESTS OFF CACHE BOOL "Build the tests (GoogleTest)")
set(TIC_BUILD_SDL OFF CACHE BOOL "Build tic-demo on the SDL2 backend")

set(CMAKE_FIND_ROOT_PATH /usr/${tic_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
