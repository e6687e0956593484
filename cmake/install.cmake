# Installation and the Debian package: the programs in bin/, the data the working folder is filled
# from in share/vq-service/, and the desktop entry, icon and AppStream metainfo.
include(GNUInstallDirs)

set(VQ_APP_ID org.example.VQService)
set(VQ_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vq-service)

# The version is the one the programs report (lang/about.h).
file(STRINGS ${PROJECT_SOURCE_DIR}/lang/about.h VQ_VERSION_LINE REGEX "kProgramVersion = \"[0-9.]+\"")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" VQ_VERSION "${VQ_VERSION_LINE}")

foreach(program vq-service vqtool vq-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The update engine's FTP client, loaded from lib/vq-service/ beside bin/ (ftp/).
install(TARGETS vq_update_ftp LIBRARY DESTINATION lib/vq-service)

install(FILES languages/english.lang languages/polski.lang languages/english.bmp languages/polski.bmp
        DESTINATION ${VQ_DATA_DIR}/languages)
install(FILES resources/settings.container resources/container.key DESTINATION ${VQ_DATA_DIR}/resources)
install(FILES "help/VQ-SERVICE HELP-PL.html" "help/VQ-SERVICE HELP-EN.html" help/vq-service-help.css
        DESTINATION ${VQ_DATA_DIR})

install(FILES desktop/${VQ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${VQ_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES desktop/${VQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vq-service)
set(CPACK_PACKAGE_VERSION ${VQ_VERSION})
set(CPACK_PACKAGE_VENDOR "The VQ-SERVICE developers")
set(CPACK_PACKAGE_CONTACT "The VQ-SERVICE developers <support@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC companion of the VQ pulsator tester")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VQ-SERVICE downloads the results of the VQ, a hand-held tester for the pulsators of milking\n"
    "machines, over Bluetooth, reviews and rates them, exports CSV, prints reports, shows a\n"
    "measurement live, administers the VQ and updates its firmware. vqtool is its core on the\n"
    "command line, vq-sim a simulated VQ.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the programs link (found by dpkg-shlibdeps): Qt's own translations, the
# platform plugins without which no window opens, and the printing and FTP libraries, named here
# too so the package holds them whichever of them the programs link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, qt6-qpa-plugins, libqt6printsupport6 (>= 6.4.0), libcurl4 (>= 7.74.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
