# Builds that anyone can repeat bit for bit: no folder of the machine that built it reaches an
# executable. The compiler writes the source and build folders into debug information, into
# __FILE__ and into the build ID that is a hash of the whole executable; mapped to fixed names,
# two builds of one commit in different folders give the same bytes. (The later map wins where
# both match, so the build folder inside the source folder becomes "build".)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# A PE header holds the link time unless told otherwise; the Windows executables carry none.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
