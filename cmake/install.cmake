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

# The update engine's FTP client (ftp/), loaded from lib/vq-service/modules/ beside bin/: a folder
# of its own, which the package does not run ldconfig for.
install(TARGETS vq_update_ftp LIBRARY DESTINATION lib/vq-service/modules)

install(FILES languages/english.lang languages/polski.lang languages/english.bmp languages/polski.bmp
        DESTINATION ${VQ_DATA_DIR}/languages)
install(FILES resources/settings.container resources/container.key DESTINATION ${VQ_DATA_DIR}/resources)
install(FILES "help/VQ-SERVICE HELP-PL.html" "help/VQ-SERVICE HELP-EN.html" help/vq-service-help.css
        DESTINATION ${VQ_DATA_DIR})

install(FILES desktop/${VQ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${VQ_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES desktop/${VQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The documentation folder of the package: the README, the changelog (compressed, as Debian wants
# it) and the copyright; the bash completion of vqtool.
set(VQ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vq-service)
set(VQ_GENERATED_DOCS ${PROJECT_BINARY_DIR}/doc)
find_program(VQ_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${VQ_GENERATED_DOCS}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VQ_GENERATED_DOCS}
  COMMAND ${VQ_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/changelog > ${VQ_GENERATED_DOCS}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog VERBATIM)
set(VQ_DOC_OUTPUTS ${VQ_GENERATED_DOCS}/changelog.gz)
install(FILES README.md doc/copyright ${VQ_GENERATED_DOCS}/changelog.gz DESTINATION ${VQ_DOC_DIR})
install(FILES doc/vqtool.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vqtool)

# The manual pages, made at build time from each program's own --help and --version. The
# programs run by their names (their folder first on PATH), so the pages show no build path.
find_program(VQ_HELP2MAN help2man)
if(VQ_HELP2MAN)
  set(VQ_MAN_PAGES "vq-service|the PC companion of the VQ pulsator tester"
                   "vqtool|the core of VQ-SERVICE on the command line"
                   "vq-sim|a simulated VQ for trying VQ-SERVICE without one")
  foreach(page ${VQ_MAN_PAGES})
    string(REPLACE "|" ";" parts "${page}")
    list(GET parts 0 program)
    list(GET parts 1 summary)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(include "")
    set(extra_depends "")
    if(EXISTS ${PROJECT_SOURCE_DIR}/doc/${program}.h2m)
      set(include --include=${PROJECT_SOURCE_DIR}/doc/${program}.h2m)
      set(extra_depends ${PROJECT_SOURCE_DIR}/doc/${program}.h2m)
    endif()
    set(man_file ${VQ_GENERATED_DOCS}/${program}.1)
    add_custom_command(OUTPUT ${man_file}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VQ_GENERATED_DOCS}
      COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
              ${VQ_HELP2MAN} --no-info --section=1 --name=${summary} ${include} --output=${man_file} ${program}
      COMMAND ${VQ_GZIP} -9nf ${man_file}
      DEPENDS ${program} ${extra_depends} VERBATIM)
    list(APPEND VQ_DOC_OUTPUTS ${man_file}.gz)
    install(FILES ${man_file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
add_custom_target(vq-docs ALL DEPENDS ${VQ_DOC_OUTPUTS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vq-service)
set(CPACK_PACKAGE_VERSION ${VQ_VERSION})
set(CPACK_PACKAGE_VENDOR "The VQ-SERVICE developers")
set(CPACK_PACKAGE_CONTACT "The VQ-SERVICE developers <support@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC companion of the VQ pulsator tester")
# Lines of at most 80 characters, as Debian's description wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VQ-SERVICE downloads the results of the VQ, a hand-held tester for the\n"
    "pulsators of milking machines, over Bluetooth, reviews and rates them,\n"
    "exports CSV, prints reports, shows a measurement live, administers the VQ\n"
    "and updates its firmware. vqtool is its core on the command line, vq-sim a\n"
    "simulated VQ.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the programs link (found by dpkg-shlibdeps): Qt's own translations, the
# platform plugins without which no window opens, and the printing, FTP and archive (SQLite) libraries, named here
# too so the package holds them whichever of them the programs link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, qt6-qpa-plugins, libqt6printsupport6 (>= 6.4.0), libcurl4 (>= 7.74.0), libsqlite3-0 (>= 3.35)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, fonts-dejavu-core")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
