# The web build: emscripten's compiler through its CMake wrapper,
#   emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release
# builds tic-web, whose page folder is build-web/web (programs/web).
#
# emcc's JavaScript optimizer (run when it links with -O1 and above) needs
# the acorn module that Debian installs in /usr/share/nodejs; a node other
# than Debian's own does not look there, so every link gets it on its path.
if(EXISTS /usr/share/nodejs/acorn)
  set(tic_node_path /usr/share/nodejs)
  if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
    string(APPEND tic_node_path ":$ENV{NODE_PATH}")
  endif()
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${tic_node_path})
endif()

# Bulk memory: memcpy and memset become the wasm instructions instead of a
# call out to JavaScript for every large copy (the picture's rows), which
# every browser that runs the page has (Chrome 75, Firefox 79, Safari 15).
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)
