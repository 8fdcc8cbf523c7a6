# CPack project configuration, read by cpack before each generator packs.
#
# Linux builds: each generator packs its own components, the Debian packages one per Debian
# architecture, the RPM package and the tarball one each (packaging.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_DUNROVIK_DEB_COMPONENTS})
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL ${CPACK_DUNROVIK_RPM_COMPONENT})
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL ${CPACK_DUNROVIK_TARBALL_COMPONENT})
endif()

# The time that every member of the packages carries. CPack's archives and rpmbuild take it from
# SOURCE_DATE_EPOCH; when the environment does not set it, it is the time of the source checkout's
# last commit, and outside a git checkout the time of the changelog's newest entry. Two builds of
# one commit then give the same packages whenever and wherever they are made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch ${CPACK_DUNROVIK_CHANGELOG_EPOCH})
  execute_process(COMMAND git -C "${CPACK_DUNROVIK_SOURCE_DIR}" rev-parse --show-toplevel
                  RESULT_VARIABLE status OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  # Only the source folder's own checkout counts, not one that happens to hold it.
  if(status EQUAL 0 AND top STREQUAL CPACK_DUNROVIK_SOURCE_DIR)
    execute_process(COMMAND git -C "${CPACK_DUNROVIK_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit_time MATCHES "^[0-9]+$")
      set(epoch ${commit_time})
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
