# Installation and release packages: a Debian package of the Linux tool (stripped executable, man
# page, copyright, changelog, lintian override), in the release builds also an RPM package and a
# tarball of it, a zip archive of each Windows executable with a
# short usage text and the license, and a SHA256SUMS file beside the packages.

# The sanitizer and fuzz builds make no package: their tool is instrumented and dynamically linked,
# no release, and nothing of theirs may come out under a release's name.
if(DUNROVIK_SANITIZE OR DUNROVIK_FUZZ)
  return()
endif()

set(DUNROVIK_PACKAGE_MAINTAINER "Dunrovik Developers <maintainers@dunrovik.org>"
    CACHE STRING "Maintainer name and mail address written into the Debian package")

# Installing and packaging take the tool as built (`--target dunrovik`) and do not build the
# test suite first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated_dir})

# dunrovik_install_stripped(<destination> [COMPONENT <name>] [EXCLUDE_FROM_ALL]
#                           <strip options...>): installs the tool and strips the installed copy
# with the build's own strip, so that a cross-built executable is stripped by the binutils of its
# own processor. The executable in the build tree keeps its symbols.
function(dunrovik_install_stripped destination)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "COMPONENT" "")
  set(component)
  if(arg_COMPONENT)
    set(component COMPONENT ${arg_COMPONENT})
  endif()
  if(arg_EXCLUDE_FROM_ALL)
    list(APPEND component EXCLUDE_FROM_ALL)
  endif()
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "no strip program found for this build; the packages need one")
  endif()
  install(TARGETS dunrovik RUNTIME DESTINATION ${destination} ${component})
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:dunrovik>")
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" ${arg_UNPARSED_ARGUMENTS} \"${installed}\"
                                COMMAND_ERROR_IS_FATAL ANY)"
          ${component})
endfunction()

# dunrovik_gzip(<input> <output>): a copy compressed as Debian wants it: best compression, no name
# or time stamp in the header, so that the same input always gives the same bytes. Done when
# CMake configures, again whenever the input changes.
function(dunrovik_gzip input output)
  find_program(GZIP gzip REQUIRED)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  execute_process(COMMAND ${GZIP} -9n -c ${input} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# dunrovik_crlf(<input> <output>): a copy with Windows line ends (CR LF), which every Notepad shows
# as lines (the one of Windows XP, 7 and 8 shows a file with bare LF as one long line). Done when
# CMake configures, again whenever the input changes.
function(dunrovik_crlf input output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

if(WIN32)
  dunrovik_install_stripped(. --strip-all)
  # The text files of the Windows archives have Windows line ends.
  dunrovik_crlf(${packaging_dir}/README-windows.txt ${generated_dir}/README.txt)
  dunrovik_crlf(${packaging_dir}/README-windows-tests.txt ${generated_dir}/README-tests.txt)
  dunrovik_crlf(${PROJECT_SOURCE_DIR}/LICENSE ${generated_dir}/LICENSE.txt)
  install(FILES ${generated_dir}/README.txt ${generated_dir}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "dunrovik-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
else()
  include(GNUInstallDirs)
  # The architectures the packages are made for: that of the processor built for, which in a cross
  # build is not the build machine's, in the names of Debian, of RPM and of the tarballs. The
  # 32-bit Arm tool is built for ARMv5TE and runs on every later 32-bit Arm processor, so it serves
  # both 32-bit Arm Debian architectures: armhf (what a 32-bit Raspberry Pi OS installs on every Pi,
  # the ARMv6 Pi 1 and Zero too) and armel; as an armv6hl RPM, which rpm installs on armv6hl and
  # armv7hl systems alike; and as the armv5te tarball.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(deb_architectures amd64)
    set(rpm_architecture x86_64)
    set(tarball_architecture x86_64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(deb_architectures arm64)
    set(rpm_architecture aarch64)
    set(tarball_architecture aarch64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(deb_architectures armhf armel)
    set(rpm_architecture armv6hl)
    set(tarball_architecture armv5te)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(deb_architectures i386)
    set(rpm_architecture i686)
    set(tarball_architecture i686)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^riscv64$")
    set(deb_architectures riscv64)
    set(rpm_architecture riscv64)
    set(tarball_architecture riscv64)
  else()
    message(FATAL_ERROR "no package architecture known for the processor ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  # Symbols and the compiler's notes out, as Debian's own packaging tools strip executables. Every
  # package and archive carries the tool stripped so: one and the same file.
  set(strip_options --strip-all --remove-section=.comment --remove-section=.note)

  dunrovik_gzip(${packaging_dir}/dunrovik.1 ${generated_dir}/dunrovik.1.gz)
  # The changelog's newest entry names the version being packaged.
  set(changelog ${packaging_dir}/debian/changelog)
  file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^dunrovik \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not for version "
                        "${PROJECT_VERSION}: ${changelog_head}")
  endif()
  dunrovik_gzip(${changelog} ${generated_dir}/changelog.gz)
  # The override of lintian's static-link tag ships only with a statically linked tool.
  get_target_property(tool_link_options dunrovik LINK_OPTIONS)

  # One Debian package per architecture, each installed as a component of its own name and
  # holding the same files.
  foreach(architecture IN LISTS deb_architectures)
    dunrovik_install_stripped(${CMAKE_INSTALL_BINDIR} COMPONENT ${architecture} ${strip_options})
    install(FILES ${generated_dir}/dunrovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT ${architecture})
    install(FILES ${packaging_dir}/debian/copyright ${generated_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${architecture})
    if("-static" IN_LIST tool_link_options)
      install(FILES ${packaging_dir}/debian/lintian-overrides
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME dunrovik
              COMPONENT ${architecture})
    endif()
    string(TOUPPER ${architecture} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME dunrovik)
    set(CPACK_DEBIAN_${upper}_PACKAGE_ARCHITECTURE ${architecture})
    set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
  endforeach()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DUNROVIK_DEB_COMPONENTS ${deb_architectures})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUNROVIK_PACKAGE_MAINTAINER}")

  # An RPM package and a tarball for any Linux too (packaging-rpm-tarball.cmake).
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-rpm-tarball.cmake)
  set(CPACK_COMPONENTS_ALL ${CPACK_DUNROVIK_DEB_COMPONENTS} ${CPACK_DUNROVIK_RPM_COMPONENT}
      ${CPACK_DUNROVIK_TARBALL_COMPONENT})
endif()

set(CPACK_PACKAGE_NAME dunrovik)
set(CPACK_PACKAGE_VENDOR "The dunrovik developers")
set(CPACK_PACKAGE_CONTACT "${DUNROVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caller count tool for the sysop of a BBS installation")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packaging_dir}/description.txt)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Folders in the packages are rwxr-xr-x whatever the umask of the machine that builds them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Reproducible packages: fixed member times (cpack-project.cmake; its fallback is the time of
# the changelog's newest entry), members in a fixed order owned by root (Debian packages are made so
# by CPack, RPM packages by rpmbuild; zip archives and tarballs rewritten after), gzip without names
# and times (above and normalize-tarball.py).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake)
set(CPACK_DUNROVIK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
file(STRINGS ${packaging_dir}/debian/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^.*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -d "${changelog_date}" +%s OUTPUT_VARIABLE CPACK_DUNROVIK_CHANGELOG_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize-archives.cmake
                             ${CMAKE_CURRENT_LIST_DIR}/write-sha256sums.cmake)

# Windows builds with the tests: the console test driver ships with the tool in an archive of its
# own, written before the archives are normalised and SHA256SUMS written, so that both cover it.
if(WIN32 AND TARGET console_test_driver)
  # Both land at the top of the build directory.
  set(CPACK_DUNROVIK_TESTS_PROGRAMS ${PROJECT_BINARY_DIR}/dunrovik${CMAKE_EXECUTABLE_SUFFIX}
      ${PROJECT_BINARY_DIR}/dunrovik-console-test${CMAKE_EXECUTABLE_SUFFIX})
  set(CPACK_DUNROVIK_TESTS_README ${generated_dir}/README-tests.txt)
  set(CPACK_DUNROVIK_LICENSE ${generated_dir}/LICENSE.txt)
  set(CPACK_DUNROVIK_STRIP ${CMAKE_STRIP})
  list(PREPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/write-tests-zip.cmake)
endif()
include(CPack)
