# Run by cpack once the packages are made: puts the debug-symbols package
# (.ddeb) that CPack split off in the form Debian's own take. CPack's lists
# its files in md5sums by their absolute staging paths (which dpkg cannot
# check and which change with the build folder); here md5sums names them
# from the root, the .debug files are data (0644), and
# /usr/share/doc/tessaly-dbgsym links to tessaly's, whose copyright and
# changelog it shares, as dh_strip's packages do. dpkg-deb packs the result
# with the same times (SOURCE_DATE_EPOCH), modes, owners and order every
# time.
find_program(TESSALY_DPKG_DEB dpkg-deb REQUIRED)
foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT ddeb MATCHES "\\.ddeb$")
    continue()
  endif()
  get_filename_component(out ${ddeb} DIRECTORY)
  set(tree ${out}/_dbgsym_tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${TESSALY_DPKG_DEB} --raw-extract ${ddeb} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
  list(SORT debug_files)
  set(md5sums "")
  foreach(file IN LISTS debug_files)
    file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${tree}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
  file(CHMOD ${tree}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  # CPack made the folders with the builder's umask.
  execute_process(COMMAND find ${tree} -type d -exec chmod 0755 {} + COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${ddeb})
  execute_process(COMMAND ${TESSALY_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${ddeb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
