# What `cmake --install` puts where, and the Debian package CPack makes of it.

find_program(VELLA_GZIP gzip)

set(VELLA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
foreach(program IN LISTS VELLA_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(CMAKE_OBJCOPY)
    # `cmake --install --strip` leaves the compilers' and the C library's
    # names and versions in .comment; Debian's strip takes them out too.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1)
  if(VELLA_GZIP)
    # Compressed as Debian's policy asks (-n: no name or time stamp inside, so
    # the same page always gives the same bytes).
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${VELLA_GZIP} -9n -c ${page} > ${compressed}
      DEPENDS ${page} VERBATIM)
    add_custom_target(${program}-manual ALL DEPENDS ${compressed})
    set(page ${compressed})
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES README.md DESTINATION ${VELLA_DOC_DIR})

# The one place the package's maintainer is named: the control file's
# Maintainer and the changelog's signature.
set(VELLA_MAINTAINER "The Vellamorinth authors <authors@vellamorinth.invalid>"
  CACHE STRING "The package's maintainer, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT ${VELLA_MAINTAINER})

if(NOT (VELLA_DEBIAN_FILES AND VELLA_GZIP))
  install(FILES LICENSE DESTINATION ${VELLA_DOC_DIR})
else()
  # What Debian's policy asks of a package beside the programs: the licence
  # as copyright (in place of LICENSE, the same text), a changelog, and
  # lintian's overrides with their reasons.
  configure_file(packaging/changelog.in changelog @ONLY)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${VELLA_GZIP} -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${changelog}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(debian-changelog ALL DEPENDS ${changelog})
  install(FILES packaging/copyright ${changelog} DESTINATION ${VELLA_DOC_DIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME ${PROJECT_NAME})
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vellamorinth authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lucky-caller counter for bulletin board systems")
set(CPACK_PACKAGE_DESCRIPTION
  "Vellamorinth counts the calls a bulletin board receives and congratulates\n\
the caller whose call carries the lucky number. Run once for every call, it\n\
keeps the count in a small record file, writes a winning screen into the\n\
board's display directory just before the lucky call and removes it on that\n\
call. vellamorinth-sysop shows, checks and changes the settings and previews\n\
the winning screen.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# --png loads libansilove when a picture is asked for; nothing else needs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libansilove1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read by cmake/cpack-*.cmake as the package is made.
set(CPACK_VELLA_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack-source-date.cmake)
if(VELLA_STATIC)
  # The C and C++ libraries linked into vellamorinth, for Built-Using.
  foreach(library libc.a libm.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${file}")
      file(REAL_PATH ${file} file)
      list(APPEND CPACK_VELLA_STATIC_LIBRARIES ${file})
    endif()
  endforeach()
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack-built-using.cmake)
endif()
include(CPack)
