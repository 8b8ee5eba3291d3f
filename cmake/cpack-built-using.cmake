# Run by cpack once the package is made. vellamorinth has the C and C++
# libraries linked into it, so the package names their source packages in
# Built-Using, as installed now, for their security updates to find it.
# CPack writes no such field: the package is unpacked and built again with it.
find_program(VELLA_DPKG_QUERY dpkg-query)
find_program(VELLA_DPKG_DEB dpkg-deb)
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT VELLA_DPKG_QUERY OR NOT VELLA_DPKG_DEB)
  return()
endif()

set(sources "")
foreach(library IN LISTS CPACK_VELLA_STATIC_LIBRARIES)
  # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
  execute_process(COMMAND ${VELLA_DPKG_QUERY} -S ${library}
    OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    continue()  # not from a package
  endif()
  string(REGEX MATCH "^[^ ,]+" package "${owner}")
  string(REGEX REPLACE ":$" "" package "${package}")
  execute_process(COMMAND ${VELLA_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})"
    ${package} OUTPUT_VARIABLE source COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND sources "${source}")
endforeach()
if(NOT sources)
  return()
endif()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " built_using)

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(tree ${deb} DIRECTORY)
  set(tree ${tree}/built-using)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${VELLA_DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription: " "\nBuilt-Using: ${built_using}\nDescription: " control
    "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  # gzip as CPack compresses, and no ownership but root's.
  execute_process(COMMAND ${VELLA_DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
