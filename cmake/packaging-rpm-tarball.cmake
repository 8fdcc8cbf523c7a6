# The Linux release packages beside the Debian ones (included by packaging.cmake, which sets
# rpm_architecture, tarball_architecture, strip_options and the generated man page and changelog):
#
# - an RPM package `dunrovik-<version>-1.<arch>.rpm` with the files of the Debian package in the
#   places RPM-based distributions keep them: the tool in /usr/bin, the man page, the license as
#   %license in /usr/share/licenses/dunrovik, the changelog as %doc and as the package's changelog;
# - a tarball `dunrovik-<version>-linux-<arch>.tar.gz` for any Linux: one folder with the tool, the
#   man page, LICENSE and a README saying how to install them by hand.
#
# Both are components of their own that a plain `cmake --install` leaves out.

# The RPM package. rpmbuild's own steps after the install (stripping, debug information, build-id
# links, recompression) are off: the package carries the tool exactly as the Debian package does.
# The build host and every time in the package are fixed: the build time is SOURCE_DATE_EPOCH
# (cpack-project.cmake), every file and folder is given that time after the install (rpmbuild's
# clamping alone would keep the older times of files as checked out), and the payload is
# compressed by one thread, so that the package rebuilds bit for bit.
set(CPACK_DUNROVIK_RPM_COMPONENT rpm)
dunrovik_install_stripped(${CMAKE_INSTALL_BINDIR} COMPONENT rpm EXCLUDE_FROM_ALL ${strip_options})
install(FILES ${generated_dir}/dunrovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT rpm EXCLUDE_FROM_ALL)
set(license_dir ${CMAKE_INSTALL_DATAROOTDIR}/licenses/dunrovik)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${license_dir}
        COMPONENT rpm EXCLUDE_FROM_ALL)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT rpm EXCLUDE_FROM_ALL)

# The package's changelog, in RPM's form, from the entries of packaging/debian/changelog: an entry's
# trailer (maintainer and date) becomes its head line with the version and the package release.
set(CPACK_RPM_PACKAGE_RELEASE 1)
file(STRINGS ${changelog} changelog_lines)
set(rpm_changelog "")
set(entry_items "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^dunrovik \\(([^)]+)\\)")
    set(entry_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND entry_items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND entry_items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+)  (.+)$")
    set(entry_author "${CMAKE_MATCH_1}")
    execute_process(COMMAND env LC_ALL=C date -u -d "${CMAKE_MATCH_2}" "+%a %b %d %Y"
                    OUTPUT_VARIABLE entry_day OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT rpm_changelog STREQUAL "")
      string(APPEND rpm_changelog "\n")
    endif()
    string(APPEND rpm_changelog "* ${entry_day} ${entry_author}"
           " - ${entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${entry_items}")
    set(entry_items "")
  endif()
endforeach()
file(WRITE ${generated_dir}/rpm-changelog "${rpm_changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})

set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_MAIN_COMPONENT rpm)
set(CPACK_RPM_PACKAGE_NAME dunrovik)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${rpm_architecture})
set(CPACK_RPM_PACKAGE_SUMMARY "Caller count tool for the sysop of a BBS installation")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_CHANGELOG_FILE ${generated_dir}/rpm-changelog)
set(CPACK_RPM_COMPRESSION_TYPE xz)
set(CPACK_RPM_RPM_USER_FILELIST "%license /usr/${license_dir}/LICENSE"
    "%doc /usr/${CMAKE_INSTALL_DOCDIR}/changelog")
# The package owns its own folders only; those of the licenses and the manual belong to the
# system, as /usr/share/doc does. It installs in /usr only (not relocatable).
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_PACKAGE_RELOCATABLE OFF)
# Its folders are rwxr-xr-x whatever the umask under which CPack staged them.
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${DUNROVIK_PACKAGE_MAINTAINER}
%define __os_install_post find %{buildroot} -exec touch -h -d @$SOURCE_DATE_EPOCH {} +
%define __strip /bin/true
%define debug_package %{nil}
%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

# The tarball: the members go into one folder named as the archive.
set(CPACK_DUNROVIK_TARBALL_COMPONENT tarball)
set(tarball_name dunrovik-${PROJECT_VERSION}-linux-${tarball_architecture})
dunrovik_install_stripped(${tarball_name} COMPONENT tarball EXCLUDE_FROM_ALL ${strip_options})
install(FILES ${packaging_dir}/dunrovik.1 ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${tarball_name}
        COMPONENT tarball EXCLUDE_FROM_ALL)
install(FILES ${packaging_dir}/README-linux.txt DESTINATION ${tarball_name} RENAME README
        COMPONENT tarball EXCLUDE_FROM_ALL)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_TARBALL_FILE_NAME ${tarball_name})

list(APPEND CPACK_GENERATOR RPM TGZ)
