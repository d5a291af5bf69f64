# Puts the Windows package together (run by the windows-package target):
# the stripped programs, README.txt and LICENSE.txt with Windows line ends,
# the zip of them, and the NSIS installer when makensis is given.
cmake_minimum_required(VERSION 3.25)
set(stage ${PACKAGE_DIR}/${PACKAGE_NAME})
file(REMOVE_RECURSE ${PACKAGE_DIR})
file(MAKE_DIRECTORY ${stage})

# The package's time (SOURCE_DATE_EPOCH, by default the last commit's): strip
# writes it into the programs' headers, and every file gets it (below).
include(${CMAKE_CURRENT_LIST_DIR}/../SourceDateEpoch.cmake)
tessaly_source_date_epoch(${SOURCE_DIR})

set(names)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME)
  file(COPY ${program} DESTINATION ${stage})
  if(STRIP)
    execute_process(COMMAND ${STRIP} ${stage}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  list(APPEND names ${name})
endforeach()

# Notepad of older Windows shows LF-only text as one line.
function(copy_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
copy_text(${CMAKE_CURRENT_LIST_DIR}/README.txt ${stage}/README.txt)
copy_text(${SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)
list(APPEND names README.txt LICENSE.txt)

# The same bytes from every build of one commit: every file gets the
# package's time and the same mode whatever the umask, and the zip's DOS
# times are written in UTC rather than in the builder's time zone. The
# installer keeps the files' times too.
foreach(name IN LISTS names)
  if(name MATCHES "\\.exe$")
    file(CHMOD ${stage}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                            WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${stage}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
file(CHMOD ${stage} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${names} .
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                        ${CMAKE_COMMAND} -E tar cf ${PACKAGE_DIR}/${PACKAGE_NAME}.zip --format=zip
                        ${PACKAGE_NAME}
                WORKING_DIRECTORY ${PACKAGE_DIR} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Package: ${PACKAGE_DIR}/${PACKAGE_NAME}.zip")

if(NOT MAKENSIS)
  message(STATUS "makensis not found: no installer")
  return()
endif()
set(WITH_WINDOW 0)
if("tessaly.exe" IN_LIST names)
  set(WITH_WINDOW 1)
endif()
set(STAGE_DIR ${stage})
set(ICON_FILE ${ICON})
set(OUT_FILE ${PACKAGE_DIR}/${PACKAGE_NAME}-setup.exe)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessaly.nsi.in ${PACKAGE_DIR}/tessaly.nsi @ONLY)
execute_process(COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${PACKAGE_DIR}/tessaly.nsi
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Installer: ${OUT_FILE}")
