# The Debian package that scripts/package makes (cpack -G DEB). Its library
# dependencies come from dpkg-shlibdeps; its files are what `cmake --install` puts
# under /usr and /etc.
set(CPACK_PACKAGE_NAME vexmon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vexmon developers")
set(CPACK_PACKAGE_CONTACT "Vexmon developers <vexmon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SNMP trap monitor for print servers and other agents")
set(CPACK_PACKAGE_DESCRIPTION
  "Vexmon receives SNMPv1 traps from the print servers and other SNMP agents on
a local network, turns each into an event through its event definition file,
shows the events live, and writes them to a bounded binary event log that
overwrites or rolls over by policy. It alerts by tray icon, beep and
window-to-front, and runs headless as a service whose events go to the
journal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/linux/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
