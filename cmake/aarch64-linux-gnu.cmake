# Cross build for 64-bit ARM Linux (little-endian, char unsigned) with
# Debian's g++-aarch64-linux-gnu, run under qemu-user-static:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(tic_cross_triple aarch64-linux-gnu)
set(tic_cross_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
