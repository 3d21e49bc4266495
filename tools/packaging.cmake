# Man pages, make install's layout, the Debian package, and their checks.
#
#   PREFIX/bin                  orvo-voice, orvo-cfg, orvo-dosbox
#   PREFIX/share/orvo/dos       ORVO.COM, ORVO.HLP, every NAME.DEF with NAME.CFG
#   PREFIX/share/orvo/launcher  the launcher's Python files
#   PREFIX/share/orvo/VERSION   the version the launcher prints
#   PREFIX/share/man/man1       a page for each of the three tools
include(GNUInstallDirs)

# The pages are help2man's, from each tool's --help and --version, so that
# they cannot fall behind the tools.
find_program(HELP2MAN help2man REQUIRED)
set(ORVO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ORVO_LAUNCHER ${CMAKE_SOURCE_DIR}/tools/orvo-dosbox)
set(ORVO_LAUNCHER_FILES ${CMAKE_SOURCE_DIR}/e2e/orvo_dosbox.py ${CMAKE_SOURCE_DIR}/e2e/dosbox_run.py)
function(orvo_man_page name program summary)
  add_custom_command(OUTPUT ${ORVO_MAN_DIR}/${name}.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVO_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ORVO_MAN_PROGRAM=${program}
      ${HELP2MAN} --no-info --no-discard-stderr --name ${summary} --output ${ORVO_MAN_DIR}/${name}.1
      ${CMAKE_SOURCE_DIR}/tools/man_page_help.py
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/VERSION ${CMAKE_SOURCE_DIR}/tools/man_page_help.py VERBATIM)
endfunction()
orvo_man_page(orvo-voice $<TARGET_FILE:orvo-voice> "a software speech synthesizer for Orvo" orvo-voice)
orvo_man_page(orvo-cfg $<TARGET_FILE:orvo-cfg> "Orvo's configuration files and synthesizer definitions" orvo-cfg)
orvo_man_page(orvo-dosbox ${ORVO_LAUNCHER} "Orvo in DOSBox, speaking through orvo-voice"
  ${ORVO_LAUNCHER} ${ORVO_LAUNCHER_FILES})
set(ORVO_MAN_PAGES ${ORVO_MAN_DIR}/orvo-voice.1 ${ORVO_MAN_DIR}/orvo-cfg.1 ${ORVO_MAN_DIR}/orvo-dosbox.1)
add_custom_target(man_pages ALL DEPENDS ${ORVO_MAN_PAGES})

install(TARGETS orvo-voice orvo-cfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${ORVO_LAUNCHER} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ORVO_LAUNCHER_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo/launcher)
install(FILES ${CMAKE_SOURCE_DIR}/VERSION DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo)
install(FILES ${ORVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The DOS files are the DOS build's (make dos, before make install); the
# configurations are this build's, made by orvo-cfg as make dos makes them.
file(GLOB ORVO_SYNTH_DEFINITIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/synths/*.DEF)
set(ORVO_DOS_FILES ${ORVO_DOS_DIR}/ORVO.COM ${ORVO_DOS_DIR}/ORVO.HLP ${ORVO_SYNTH_DEFINITIONS})
foreach(def ${ORVO_SYNTH_DEFINITIONS})
  get_filename_component(name ${def} NAME_WE)
  list(APPEND ORVO_DOS_FILES ${CMAKE_BINARY_DIR}/synths/${name}.CFG)
endforeach()
install(FILES ${ORVO_DOS_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo/dos)

# make deb: the host side as one Debian package, from the same rules.
set(ORVO_MAINTAINER "Orvo developers" CACHE STRING "the Debian package's Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen reader for DOS, with its software synthesizer and DOSBox launcher")
set(CPACK_PACKAGE_DESCRIPTION "Orvo is a screen reader for DOS. This package holds ORVO.COM and its files\n\
for DOS (in /usr/share/orvo/dos), orvo-voice, a software synthesizer that\n\
speaks what Orvo sends through espeak-ng or speech-dispatcher, orvo-cfg for\n\
Orvo's configuration files, and orvo-dosbox, which runs Orvo in DOSBox with\n\
orvo-voice behind COM1.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher's own needs; its scripted session without a display wants Xvfb
# and xdotool.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, dosbox")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xdotool")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "speech-dispatcher")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# Checks of all the above (label package: they read the DOS build, so the
# sanitized suite, which may start before it, leaves them out).
set(CHECK_PACKAGE ${CMAKE_SOURCE_DIR}/tools/check_package.py)
add_test(NAME version_everywhere COMMAND python3 ${CHECK_PACKAGE} version ${CMAKE_SOURCE_DIR}
  $<TARGET_FILE:orvo-voice> $<TARGET_FILE:orvo-cfg> $<TARGET_FILE:orvo-sim> ${ORVO_LAUNCHER})
add_test(NAME install_layout COMMAND python3 ${CHECK_PACKAGE} install ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${ORVO_DOS_DIR})
add_test(NAME dist_zip COMMAND python3 ${CHECK_PACKAGE} dist ${CMAKE_SOURCE_DIR} ${ORVO_DOS_DIR})
add_test(NAME deb_package COMMAND python3 ${CHECK_PACKAGE} deb ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${ORVO_DOS_DIR})
set_tests_properties(version_everywhere install_layout dist_zip deb_package PROPERTIES LABELS package TIMEOUT 120)
set_tests_properties(install_layout dist_zip deb_package PROPERTIES
  REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/ORVO.HLP")
set(launcher_names)
foreach(f ${ORVO_LAUNCHER_FILES})
  get_filename_component(n ${f} NAME)
  list(APPEND launcher_names ${n})
endforeach()
string(REPLACE ";" "\\;" launcher_names "${launcher_names}")
# Both install the build, which writes its install_manifest.txt.
set_tests_properties(install_layout deb_package PROPERTIES ENVIRONMENT "ORVO_LAUNCHER_FILES=${launcher_names}"
  RESOURCE_LOCK orvo_install)
# The ZIP unpacked into C:\ORVO and Orvo started from it as its README says.
add_test(NAME dosbox_dist COMMAND python3 ${CHECK_PACKAGE} dosbox-dist ${CMAKE_SOURCE_DIR} ${ORVO_DOS_DIR}
  $<TARGET_FILE:orvo-cfg>)
set_tests_properties(dosbox_dist PROPERTIES LABELS dosbox TIMEOUT 180 COST 12
  REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/ORVO.HLP")
