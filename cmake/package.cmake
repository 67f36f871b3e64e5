# The packages, made by CPack from the install rules (cmake/install.cmake):
# on Linux the Debian package tic-demo_<version>_amd64.deb, from the mingw-w64
# build the Windows zip tic-<version>-win64.zip. scripts/package makes both.
set(CPACK_PACKAGE_NAME tic)
set(CPACK_PACKAGE_VENDOR "tic developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running real-time graphics demo")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME tic-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  # Unpacks into one folder named like the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME ${TIC_PACKAGE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIC_MAINTAINER}")
  # The programs are in /usr/games and their pages in section 6.
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link, as dpkg-shlibdeps finds them, and those
  # SDL opens at run time, which it cannot see: libGL.so.1 for OpenGL on X11
  # (libgl1, whose GLX needs Mesa's driver) and libEGL.so.1 on Wayland.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglx-mesa0, libegl1")
  # tic-capture --video writes .mp4, .webm and .mkv through ffmpeg, which the
  # ways of sharing the demo need.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
tic opens one 640 x 400 window and plays two title cards, six
software-rendered scenes, a fade and an end card, about 74 seconds in all:
fire and a burning logo, a Mandelbrot zoom-out, a Julia view, an embossed
landscape, a plasma orbit and ripples on a fractal-textured landscape.
Everything is computed from a few small tables and fixed seeds, so every
run is identical, frame for frame. Enter cuts a scene short, Esc ends it.

The package holds the demo (tic-demo, with a menu entry), the same demo
looping as an XScreenSaver hack (tic-saver), and tic-capture, which plays
the same sequence on a virtual clock with no display and writes frame
hashes, PNG frames or a video.]=])
endif()

include(CPack)
