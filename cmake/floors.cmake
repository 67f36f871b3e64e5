# Floors: arrows point down only. Every target of a floor compiles against a
# view of the source tree that holds only what that floor may include (links
# to the folders and headers of the floors below it and its own), so an
# effect that includes the host or the sequence does not compile.
# scripts/check-floors checks the same rule, from the same table
# (cmake/floors.txt), in the sources alone.
#
# tic_floor_view(TARGET PATH...): TARGET's include directory is a view with
# each PATH (a folder or a header, relative to the project root) linked in.
# Where links cannot be made (a Windows host), the view is the whole tree.
function(tic_floor_view target)
  if(CMAKE_HOST_WIN32)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    return()
  endif()
  set(view ${PROJECT_BINARY_DIR}/floor-views/${target})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "tic_floor_view(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${view})
endfunction()

# What each floor sees: tic_floor_NAME for each line of cmake/floors.txt,
# the table that scripts/check-floors reads too. A backend adds its own
# folder to ${tic_floor_backend}.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/floors.txt tic_floor_lines REGEX "^[a-z]")
foreach(line IN LISTS tic_floor_lines)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields name folder os)
  set(paths)
  foreach(path IN LISTS fields)
    if(NOT path MATCHES "NAME")
      string(REGEX REPLACE "/$" "" path "${path}")
      list(APPEND paths ${path})
    endif()
  endforeach()
  set(tic_floor_${name} ${paths})
endforeach()
