# `cmake --build --preset windows --target windows-package` makes the
# Windows package: a zip with the programs, the README and the licence,
# and, when Debian's makensis is there, an installer with the same files.
find_program(TESSALY_MINGW_STRIP ${TESSALY_MINGW_PREFIX}-strip)
find_program(TESSALY_MAKENSIS makensis)

set(package_name tessaly-${PROJECT_VERSION}-win32)
set(programs $<TARGET_FILE:tessaly-console>)
set(program_targets tessaly-console)
if(TARGET tessaly)
  list(APPEND programs $<TARGET_FILE:tessaly>)
  list(APPEND program_targets tessaly)
endif()

add_custom_target(windows-package
  COMMAND ${CMAKE_COMMAND}
          -DPACKAGE_DIR=${PROJECT_BINARY_DIR}/package
          -DPACKAGE_NAME=${package_name}
          "-DPROGRAMS=$<JOIN:${programs},|>"
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DICON=${PROJECT_BINARY_DIR}/res/win32/tessaly-console/tessaly.ico
          -DVERSION=${PROJECT_VERSION}
          -DSTRIP=${TESSALY_MINGW_STRIP}
          -DMAKENSIS=${TESSALY_MAKENSIS}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows/AssemblePackage.cmake
  DEPENDS ${program_targets}
  COMMENT "Windows package: ${package_name}.zip and its installer"
  VERBATIM)
