# What the test trees share: the exit code of a skipped test, an entry that
# says why it is skipped, and the shell-level tests, bats files (Debian's
# bats), one ctest entry per file. Without bats, or without a tool a file
# REQUIRES, the entry is skipped with the reason, never passed.
find_program(TIC_BATS bats)
set(TIC_SKIP_CODE 77)
# tic_add_skipped(NAME REASON LABELS ...): a test that says why it cannot run
# here and is reported as skipped.
function(tic_add_skipped name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"$1: skipped\"; exit ${TIC_SKIP_CODE}" sh "${reason}")
  set_tests_properties(${name} PROPERTIES LABELS "${ARGN}" SKIP_RETURN_CODE ${TIC_SKIP_CODE})
endfunction()
# tic_add_bats(NAME FILE LABELS ... TIMEOUT SECONDS [REQUIRES TOOL ...]
#              [ENVIRONMENT VAR=VALUE ...])
function(tic_add_bats name file)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;REQUIRES;ENVIRONMENT" ${ARGN})
  set(missing "")
  if(NOT TIC_BATS)
    list(APPEND missing bats)
  endif()
  foreach(tool IN LISTS ARG_REQUIRES)
    find_program(TIC_TOOL_${tool} ${tool})
    if(NOT TIC_TOOL_${tool})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing " " missing)
    tic_add_skipped(${name} "${missing}: missing (scripts/install-packages test)" ${ARG_LABELS})
    return()
  endif()
  add_test(NAME ${name} COMMAND ${TIC_BATS} --tap ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
# tic_built_tree(NAME DOC): TIC_NAME_TREE, the cache variable that names a
# built tree this tree's checks use (another machine's, the web build, ...;
# empty: the checks that need it are skipped), and tic_NAME_tree, its path
# made absolute (a relative one is taken from the source folder).
function(tic_built_tree name doc)
  set(TIC_${name}_TREE "" CACHE PATH "${doc}")
  set(path "")
  if(NOT TIC_${name}_TREE STREQUAL "")
    get_filename_component(path "${TIC_${name}_TREE}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  endif()
  set(tic_${name}_tree "${path}" PARENT_SCOPE)
endfunction()
