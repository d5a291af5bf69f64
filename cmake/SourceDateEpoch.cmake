# The time that the packages give their files: SOURCE_DATE_EPOCH when the
# caller sets it, otherwise the time of the last commit of the sources, so
# that two builds of one commit make the same bytes whenever and wherever
# they run. A tree without git history takes the date of the changelog's
# newest entry. Used by CPack (through deb/CPackProjectConfig.cmake) and by
# the Windows package's script.
#
#   tessaly_source_date_epoch(SOURCE_DIR)  sets ENV{SOURCE_DATE_EPOCH}
function(tessaly_source_date_epoch source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
  set(epoch "")
  find_program(TESSALY_GIT git)
  if(TESSALY_GIT AND EXISTS ${source_dir}/.git)
    # A clone that another user owns is still ours to read.
    execute_process(COMMAND ${TESSALY_GIT} -c safe.directory=${source_dir} -C ${source_dir} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS ${source_dir}/res/linux/changelog trailer REGEX "^ -- .*  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time for the package's files: set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endfunction()
