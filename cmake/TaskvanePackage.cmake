# Installation layout and the Debian package (scripts/package runs CPack).
include(GNUInstallDirs)
# scripts/package builds what is installed; installing does not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS taskvane taskvane-admin docvane taskvane-designer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Found after the program folder's own language files; Russian is the default.
install(FILES ${PROJECT_SOURCE_DIR}/data/languages/Russian.frc
              ${PROJECT_SOURCE_DIR}/data/languages/English.frc
        DESTINATION ${CMAKE_INSTALL_DATADIR}/taskvane/languages)
# An installed copy is recognised by this folder beside its bin folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/taskvane/examples)
install(FILES ${PROJECT_SOURCE_DIR}/data/taskvane.desktop
              ${PROJECT_SOURCE_DIR}/data/taskvane-designer.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/taskvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${TASKVANE_ICON_SIZES})
    install(FILES ${TASKVANE_ICON_DIR}/${size}x${size}/apps/taskvane.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The service units: the user's own, and the template for dedicated accounts.
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/taskvane.service
        DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/taskvane@.service
        DESTINATION lib/systemd/system)

# Manual pages and the changelog, compressed as Debian wants them.
string(TIMESTAMP TASKVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(doc_folder ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${doc_folder}/changelog @ONLY)
set(compressed ${doc_folder}/changelog.gz)
add_custom_command(OUTPUT ${doc_folder}/changelog.gz
    COMMAND gzip -9nkf ${doc_folder}/changelog
    DEPENDS ${doc_folder}/changelog VERBATIM)
foreach(page taskvane taskvane-admin docvane taskvane-designer)
    set(VERSION ${PROJECT_VERSION})
    configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.1 ${doc_folder}/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${doc_folder}/${page}.1.gz
        COMMAND gzip -9nkf ${doc_folder}/${page}.1
        DEPENDS ${doc_folder}/${page}.1 VERBATIM)
    list(APPEND compressed ${doc_folder}/${page}.1.gz)
    install(FILES ${doc_folder}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed})
install(FILES ${doc_folder}/changelog.gz ${PROJECT_SOURCE_DIR}/data/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/taskvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taskvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Taskvane developers <developers@taskvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report task scheduler for plant-floor sites")
set(CPACK_PACKAGE_DESCRIPTION
    "Taskvane sits in the notification area, keeps an encrypted list of report
tasks, starts the report generator for every task that falls due, shows
finished reports and publishes every task over OPC UA for SCADA software.
The package holds taskvane, the administrator's tool taskvane-admin, the
report generator docvane, the template designer taskvane-designer and example
report templates.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: Qt's own texts and
# the SQL driver of the run history and the embedded report database; the
# drivers for plant databases only where a connection uses them.
# libsystemd0 is linked, and named as well so that service mode keeps it
# whatever the library dependencies come to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6sql6-sqlite, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql, libqt6sql6-odbc")
include(CPack)
