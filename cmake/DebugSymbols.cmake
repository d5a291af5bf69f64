# What the build records of where and when it ran, kept out of what it makes,
# and the debug information that it keeps for the debug-symbols package.
#
# Debug information in the Release build too, so that the package's stripped
# programs come with a debug-symbols package beside them (see Packaging.cmake)
# and a user's crash report can be read. -g changes no instruction.
#
# Debug information, and __FILE__, record where the sources and the build
# were: both paths are written as "." and "build" instead, as Debian's own
# builds do, so that two clones in different folders build the same bytes
# (the build id, and with it every stripped program, hashes them too). The
# build folder's mapping comes last, so it wins where the build lies inside
# the sources.
if(NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-g)
endif()
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
# A Windows program's header holds the time it was linked, unless told not
# to: it holds 0, so that two builds of one commit are the same bytes.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
