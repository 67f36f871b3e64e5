# Writes an installed document (a manual page, the changelog) from its
# template, as a build step:
#   cmake -DTEMPLATE=page.in -DOUTPUT=page -DPROJECT_VERSION=... -DTIC_DATE=...
#         [-DTIC_CHANGELOG_DATE=... -DTIC_MAINTAINER=...]
#         [-DHELP_PROGRAM=program -DHELP_TO_MAN=help-to-man.awk] [-DGZIP=gzip]
#         -P write-document.cmake
# With HELP_PROGRAM, a manual page's synopsis, options and exit status come
# from the program's own --help (@TIC_HELP_HEAD@, @TIC_HELP_REST@), so page
# and program cannot disagree. With GZIP, OUTPUT.gz is written too,
# compressed without a time stamp as Debian wants it.
foreach(required TEMPLATE OUTPUT PROJECT_VERSION TIC_DATE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "write-document.cmake: ${required} is not set")
  endif()
endforeach()

if(HELP_PROGRAM)
  execute_process(COMMAND "${HELP_PROGRAM}" --help
    OUTPUT_FILE "${OUTPUT}.help" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HELP_PROGRAM} --help failed: ${status}")
  endif()
  foreach(part head rest)
    execute_process(COMMAND awk -v part=${part} -f "${HELP_TO_MAN}" "${OUTPUT}.help"
      OUTPUT_VARIABLE TIC_HELP_${part} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the help of ${HELP_PROGRAM} could not be turned into a manual page")
    endif()
    string(REGEX REPLACE "\n$" "" TIC_HELP_${part} "${TIC_HELP_${part}}")
  endforeach()
  set(TIC_HELP_HEAD "${TIC_HELP_head}")
  set(TIC_HELP_REST "${TIC_HELP_rest}")
  file(REMOVE "${OUTPUT}.help")
endif()

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)

if(GZIP)
  execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} could not compress ${OUTPUT}")
  endif()
endif()
