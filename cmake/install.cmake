# Installation and the Debian package. The programs find their libraries
# through $ORIGIN and their resources relative to themselves, so the build
# folder, an installed tree and the package work alike.
include(GNUInstallDirs)

set(KESTI_LIB_DIR lib/kesti)
set_target_properties(kesti kesti-cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${KESTI_LIB_DIR}")
# The viewer library's UNO runtime needs its neighbours in LibreOffice's
# own folder (libreglo.so ...), which are on no library path: the run
# path names that folder (and lintian is told so).
set_target_properties(KestiExp PROPERTIES INSTALL_RPATH "${LIBREOFFICE_PROGRAM_DIR}")
set_target_properties(KestiRep PROPERTIES INSTALL_RPATH "")
# kesti-cli's modules: the pages' one binds the report library beside it.
set_target_properties(KestiCliPages PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(KestiCliImport PROPERTIES INSTALL_RPATH "")

install(TARGETS kesti kesti-cli RUNTIME DESTINATION bin)
install(TARGETS KestiRep KestiExp LIBRARY DESTINATION ${KESTI_LIB_DIR} NAMELINK_SKIP)
install(TARGETS KestiCliPages KestiCliImport LIBRARY DESTINATION ${KESTI_LIB_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/files/ DESTINATION share/kesti)

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${pkg}/ru.kesti.Kesti.desktop DESTINATION share/applications)
install(FILES ${pkg}/ru.kesti.Kesti.metainfo.xml DESTINATION share/metainfo)
install(FILES ${pkg}/icons/kesti.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${pkg}/icons/kesti-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kesti.png)
endforeach()

# The manual page and the shell completion come from kesti-cli's own
# command table.
set(gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gen})
add_custom_command(
  OUTPUT ${gen}/kesti-cli.1.gz ${gen}/kesti-cli.bash
  COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kesti-cli> --manpage > ${gen}/kesti-cli.1
  COMMAND gzip -9 -n -f ${gen}/kesti-cli.1
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kesti-cli> --bash-completion > ${gen}/kesti-cli.bash
  DEPENDS kesti-cli
  VERBATIM)
add_custom_target(kesti_manual ALL DEPENDS ${gen}/kesti-cli.1.gz ${gen}/kesti-cli.bash)
execute_process(COMMAND gzip -9 -n -c ${pkg}/kesti.1 OUTPUT_FILE ${gen}/kesti.1.gz)
install(FILES ${gen}/kesti-cli.1.gz ${gen}/kesti.1.gz DESTINATION share/man/man1)
install(FILES ${gen}/kesti-cli.bash DESTINATION share/bash-completion/completions RENAME kesti-cli)
install(FILES ${pkg}/copyright DESTINATION share/doc/kesti)
install(FILES ${pkg}/lintian-overrides DESTINATION share/lintian/overrides RENAME kesti)
install(FILES ${gen}/changelog.gz DESTINATION share/doc/kesti)
file(MAKE_DIRECTORY ${gen})
file(WRITE ${gen}/changelog
  "kesti (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Debian package of КЕСТИ.\n\n"
  " -- КЕСТИ <support@kesti.ru>  Mon, 21 Dec 2026 00:00:00 +0000\n")
execute_process(COMMAND gzip -9 -n -f -k ${gen}/changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesti)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "КЕСТИ <support@kesti.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "financial position from Russian statutory statements")
set(CPACK_PACKAGE_DESCRIPTION "KESTI keeps the reporting periods of a company in a Firebird database,
takes its balance sheet and the other statutory forms and runs the analyses
of its financial position into report pages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kesti.ru)
# The run-time libraries, found by dpkg-shlibdeps from the binaries, and
# what the programs start or load by name. The desktop office first: the
# viewer shows its copies in it; the one without a desktop part only
# converts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "firebird3.0-server-core, libreoffice-writer | libreoffice-writer-nogui, libreoffice-calc | libreoffice-calc-nogui, qt6-translations-l10n")
include(CPack)
