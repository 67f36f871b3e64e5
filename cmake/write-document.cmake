# Writes an installed document (a manual page, the changelog) as a build step:
#   cmake -DTEMPLATE=page.in -DOUTPUT=page -DPROJECT_VERSION=... -DTIC_DATE=...
#         [-DTIC_CHANGELOG_DATE=... -DTIC_MAINTAINER=...] [-DGZIP=gzip]
#         -P write-document.cmake
#   cmake -DHELP_PROGRAM=program -DHELP2MAN=help2man -DTEMPLATE=page.h2m
#         -DOUTPUT=page -DSECTION=1 -DPROJECT_VERSION=... -DTIC_EPOCH=...
#         [-DGZIP=gzip] -P write-document.cmake
# With HELP_PROGRAM, help2man writes the page from the program's own --help
# (synopsis, options, exit status), so page and program cannot disagree; the
# version is the project's, not --version's, which names this machine's CPU; TEMPLATE is then help2man's include file with the sections the
# help does not hold. With GZIP, OUTPUT.gz is written too, compressed without
# a time stamp as Debian wants it.
foreach(required TEMPLATE OUTPUT PROJECT_VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "write-document.cmake: ${required} is not set")
  endif()
endforeach()

if(HELP_PROGRAM)
  foreach(required HELP2MAN SECTION TIC_EPOCH)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "write-document.cmake: ${required} is not set")
    endif()
  endforeach()
  if(NOT EXISTS "${HELP_PROGRAM}")
    message(FATAL_ERROR "write-document.cmake: ${HELP_PROGRAM} is not built")
  endif()
  # help2man dates the page from SOURCE_DATE_EPOCH: the configure-time date
  # the other documents carry.
  set(ENV{SOURCE_DATE_EPOCH} "${TIC_EPOCH}")
  execute_process(COMMAND "${HELP2MAN}" --no-info --section=${SECTION} "--manual=Games Manual"
      "--source=tic ${PROJECT_VERSION}" "--version-string=${PROJECT_VERSION}" "--include=${TEMPLATE}" "--output=${OUTPUT}" "${HELP_PROGRAM}"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man could not write ${OUTPUT} from ${HELP_PROGRAM} --help: ${status} ${errors}")
  endif()
else()
  foreach(required TIC_DATE)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "write-document.cmake: ${required} is not set")
    endif()
  endforeach()
  configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
endif()

if(GZIP)
  execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} could not compress ${OUTPUT}")
  endif()
endif()
