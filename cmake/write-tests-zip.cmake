# CPack post-build script of the Windows builds: writes dunrovik-<version>-<arch>-tests.zip beside
# the release archive, with the stripped tool, the stripped console test driver, the text that
# says how to run it (README.txt) and LICENSE.txt, all in one folder of the archive's name. The
# files' times are fixed so that the same build gives the same archive.
set(name "${CPACK_PACKAGE_FILE_NAME}-tests")
set(stage "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/tests-archive")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${name}")
foreach(program IN LISTS CPACK_DUNROVIK_TESTS_PROGRAMS)
  get_filename_component(program_name "${program}" NAME)
  execute_process(COMMAND "${CPACK_DUNROVIK_STRIP}" --strip-all -o "${stage}/${name}/${program_name}"
                          "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
configure_file("${CPACK_DUNROVIK_TESTS_README}" "${stage}/${name}/README.txt" COPYONLY)
configure_file("${CPACK_DUNROVIK_LICENSE}" "${stage}/${name}/LICENSE.txt" COPYONLY)
file(GLOB files RELATIVE "${stage}" "${stage}/${name}/*")
list(SORT files)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${CPACK_PACKAGE_DIRECTORY}/${name}.zip"
                        --format=zip "--mtime=2000-01-01 00:00:00 UTC" -- ${files}
                WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
# Owned by root and without the times at which the files were staged, as the release archive.
execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/normalize-zip.py
                        "${CPACK_PACKAGE_DIRECTORY}/${name}.zip" COMMAND_ERROR_IS_FATAL ANY)
