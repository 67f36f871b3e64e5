# What `cmake --install` puts where: the programs, their manual pages, the
# menu entry and its icon, the read-me and the licence texts. The packages
# (cmake/package.cmake) are made from these same rules.
include(GNUInstallDirs)
set(tic_packaging ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # The Windows zip is one flat folder: the program and its screensaver, a
  # read-me, the licences.
  foreach(program tic-demo tic-saver)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
  endforeach()
  # The texts with Windows line ends, which every editor there reads.
  foreach(pair "windows/README.txt;README.txt" "copyright;COPYRIGHT.txt")
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ ${tic_packaging}/${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/documents/${name} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tic_packaging}/${source})
    install(FILES ${PROJECT_BINARY_DIR}/documents/${name} DESTINATION .)
  endforeach()
  return()
endif()

# Directories rwxr-xr-x whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The address the project's own commits come from.
set(TIC_MAINTAINER "tic maintainers <maintainers@users.noreply.c-seed-8b70f6d2.example>" CACHE STRING
  "Who answers for the packages, as 'Name <address>' (the .deb's Maintainer, the changelog)")
# The package's name, and the desktop entry's and the icon's: "tic" alone is
# ncurses' terminfo compiler. The desktop ID is reverse DNS of the host the
# project lives on (hyphens as underscores, as the desktop entry
# specification asks).
set(TIC_PACKAGE tic-demo)
set(TIC_APP_ID example.c_seed_8b70f6d2.TicDemo)
# A demo is a game to Debian: its programs in /usr/games, its manual pages
# in section 6, the package in the games section.
set(tic_games_dir games)
# Dates of the documents; SOURCE_DATE_EPOCH (scripts/package sets it from the
# last commit) makes them, and so the packages, the same on every build.
string(TIMESTAMP TIC_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP tic_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP tic_epoch "%s" UTC)
# Debian installs manual pages and changelogs compressed.
find_program(TIC_GZIP gzip)
# tic-capture(6) is written by help2man from tic-capture --help.
find_program(TIC_HELP2MAN help2man)

# tic_document(NAME TEMPLATE [HELP target SECTION n]): writes NAME
# (compressed, when gzip is there) into the build tree at build time; with
# HELP, help2man writes it from the target's --help, TEMPLATE being its
# include file. Sets tic_document_file.
set(tic_documents)
function(tic_document name template)
  cmake_parse_arguments(PARSE_ARGV 2 doc "" "HELP;SECTION" "")
  set(out ${PROJECT_BINARY_DIR}/documents/${name})
  set(script ${PROJECT_SOURCE_DIR}/cmake/write-document.cmake)
  set(command ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${out}
    -DPROJECT_VERSION=${PROJECT_VERSION} -DTIC_DATE=${TIC_DATE}
    -DTIC_CHANGELOG_DATE=${tic_changelog_date} -DTIC_MAINTAINER=${TIC_MAINTAINER} -DTIC_PACKAGE=${TIC_PACKAGE})
  set(depends ${template} ${script})
  if(doc_HELP)
    # The program's file, not only its name: a name alone orders the targets
    # but leaves the page unmade when the program is rebuilt.
    list(APPEND command -DHELP_PROGRAM=$<TARGET_FILE:${doc_HELP}>
      -DHELP2MAN=${TIC_HELP2MAN} -DSECTION=${doc_SECTION} -DTIC_EPOCH=${tic_epoch})
    list(APPEND depends ${doc_HELP} $<TARGET_FILE:${doc_HELP}>)
  endif()
  set(outputs ${out})
  set(installed ${out})
  if(TIC_GZIP)
    list(APPEND command -DGZIP=${TIC_GZIP})
    list(APPEND outputs ${out}.gz)
    set(installed ${out}.gz)
  endif()
  add_custom_command(OUTPUT ${outputs} COMMAND ${command} -P ${script}
    DEPENDS ${depends} COMMENT "Writing ${name}" VERBATIM)
  set(tic_documents ${tic_documents} ${outputs} PARENT_SCOPE)
  set(tic_document_file ${installed} PARENT_SCOPE)
endfunction()

if(TARGET tic-demo)
  install(TARGETS tic-demo RUNTIME DESTINATION ${tic_games_dir})
  tic_document(tic-demo.6 ${tic_packaging}/man/tic-demo.6.in)
  install(FILES ${tic_document_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  # The entry names its icon by the ID it is installed under.
  configure_file(${tic_packaging}/tic-demo.desktop.in ${PROJECT_BINARY_DIR}/documents/${TIC_APP_ID}.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/documents/${TIC_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Every size the icon is made in (scripts/make-icon).
  foreach(size 16 32 48 64 256)
    install(FILES ${tic_packaging}/icons/tic-${size}.png RENAME ${TIC_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# tic-saver: where XScreenSaver looks for its hacks, with the settings
# description its dialog reads; off PATH, as the hacks are.
set(tic_saver_directory ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
if(TARGET tic-saver)
  install(TARGETS tic-saver RUNTIME DESTINATION ${tic_saver_directory})
  install(FILES ${tic_packaging}/xscreensaver/tic-saver.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  tic_document(tic-saver.6 ${tic_packaging}/man/tic-saver.6.in)
  install(FILES ${tic_document_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

if(TARGET tic-capture)
  install(TARGETS tic-capture RUNTIME DESTINATION ${tic_games_dir})
  if(TIC_HELP2MAN)
    tic_document(tic-capture.6 ${tic_packaging}/man/tic-capture.h2m HELP tic-capture SECTION 6)
    install(FILES ${tic_document_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  else()
    message(STATUS "help2man not found: tic-capture(6) is not made (scripts/install-packages package)")
  endif()
endif()

# A packaged (stripped) program keeps no compiler notes either, as Debian's
# own packages do not.
foreach(installed tic-demo:${tic_games_dir} tic-capture:${tic_games_dir} tic-saver:${tic_saver_directory})
  string(REPLACE ":" ";" installed ${installed})
  list(GET installed 0 program)
  list(GET installed 1 directory)
  if(TARGET ${program} AND CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${directory}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
endforeach()

tic_document(changelog ${tic_packaging}/changelog.in)
# For the one who installed the package, not the repository's README.
install(FILES ${tic_packaging}/README ${tic_packaging}/copyright ${tic_document_file}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TIC_PACKAGE})

add_custom_target(tic_documents ALL DEPENDS ${tic_documents})
