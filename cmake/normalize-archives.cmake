# CPack post-build script: puts the members of each zip archive and tarball of this run in a fixed
# order, owned by root (see normalize-zip.py, normalize-tarball.py). Their times are fixed already
# (cpack-project.cmake).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/normalize-zip.py ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/normalize-tarball.py ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
