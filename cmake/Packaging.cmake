# `cpack -G DEB` builds a Debian package of what `cmake --install` puts in
# place.
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "Tessaly developers")
# No mail address has been set up yet; a reserved domain stands in.
set(CPACK_PACKAGE_CONTACT "Tessaly developers <tessaly@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small desktop network reachability tool (ICMP echo)")
# The long description, below the summary; CPack starts each of its lines
# with a space in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaly pings a host from a small window: type or pick a host, press Ping,
and it resolves the name, sends ICMP echo requests one after another and
writes one line per request (the reply with its round-trip time, or a
time-out) and a statistics block into a read-only transcript. Options set
the request count, the receive time-out, and whether the time-to-live, the
byte count, the statistics and a date stamp are shown.
.
The console front end, tessaly-console, runs the very same ping from a
terminal.
.
Tessaly uses an ICMP datagram socket where the system allows one and a raw
socket otherwise. The raw socket belongs to a small helper without a
toolkit, the only file to which the package grants cap_net_raw; it gives
up every capability once its socket is open and sends only echo requests.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs go in stripped; their debug information goes into a package of
# its own beside them, tessaly-dbgsym (.ddeb), found by build id as Debian's
# are (/usr/lib/debug/.build-id/), which gdb and debuginfod read. CPack strips
# the programs itself once it has split off their debug information.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
# Packed again for the same bytes every time, the debug package in Debian's
# form: see deb/Repack.cmake.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb/Repack.cmake)
# The compiler's name and version, which Debian strips from its binaries.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb/DropComments.cmake)
# The files' times: see SourceDateEpoch.cmake.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb/CPackProjectConfig.cmake)
set(CPACK_TESSALY_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# The window's labels need both fonts (see the framework's font substitutes).
if(TESSALY_WITH_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, fonts-wqy-microhei, fonts-arphic-uming, qt6-wayland")
  # The toolkit's own texts (the host box's edit menu) in the system's
  # language; without them they are English and all else works.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/deb/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
