# CPack post-build script: writes SHA256SUMS in the packages folder, one line in the format of
# sha256sum per package or archive there: those of this run (still in CPack's staging folder) and
# those made earlier that this run did not replace.
set(sums_file "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
file(GLOB earlier_files LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/*")
list(REMOVE_ITEM earlier_files "${sums_file}")

set(names "")
set(entries "")
foreach(package IN LISTS CPACK_PACKAGE_FILES earlier_files)
  get_filename_component(name "${package}" NAME)
  if(NOT name IN_LIST names)
    list(APPEND names "${name}")
    file(SHA256 "${package}" sum)
    list(APPEND entries "${name}|${sum}  ${name}")
  endif()
endforeach()
list(SORT entries)

set(lines "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[^|]*\\|" "" line "${entry}")
  string(APPEND lines "${line}\n")
endforeach()
file(WRITE "${sums_file}" "${lines}")
