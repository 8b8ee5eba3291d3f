# Read by cpack before it makes a package. Without a SOURCE_DATE_EPOCH of the
# packager's, the files carry the last commit's time, so two packages made
# from one commit are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(VELLA_GIT git)
  if(VELLA_GIT)
    execute_process(COMMAND ${VELLA_GIT} -C ${CPACK_VELLA_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    endif()
  endif()
endif()
