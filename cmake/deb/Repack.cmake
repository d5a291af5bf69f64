# Run by cpack once the packages are made: packs each again with dpkg-deb,
# which writes the same bytes for the same files every time (names sorted,
# times of SOURCE_DATE_EPOCH, owners root, fixed modes in the archive's own
# headers), where CPack's archives carry the builder's umask in the modes of
# their members and their folders. The folders become 0755.
#
# The debug-symbols package (.ddeb) that CPack split off takes Debian's form
# on the way: CPack lists its files in md5sums by their absolute staging
# paths (which dpkg cannot check and which change with the build folder);
# here md5sums names them from the root, the .debug files are data (0644),
# and /usr/share/doc/tessaly-dbgsym links to tessaly's, whose copyright and
# changelog it shares, as dh_strip's packages do.
find_program(TESSALY_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  get_filename_component(out ${package} DIRECTORY)
  set(tree ${out}/_repack_tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${TESSALY_DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  if(package MATCHES "\\.ddeb$")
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
  endif()

  execute_process(COMMAND find ${tree} -type d -exec chmod 0755 {} + COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package})
  execute_process(COMMAND ${TESSALY_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
