# Cross build for IBM Z Linux (big-endian, char unsigned) with Debian's
# g++-s390x-linux-gnu, run under qemu-user-static:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(tic_cross_triple s390x-linux-gnu)
set(tic_cross_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
