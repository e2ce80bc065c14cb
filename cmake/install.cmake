# What `cmake --install` puts where, and the Debian package CPack makes of it.
#   bin/                         twirlo, twirlo-cli
#   <python site>/               the module twirlo and its type stub
#   share/twirlo/                the sample working directory (data/), which the
#                                window copies on its first start outside one
#   share/applications/          twirlo.desktop
#   share/icons/hicolor/         the icon (scalable and 48x48)
#   share/man/man1/              twirlo.1, twirlo-cli.1 (help2man, from --help)

install(TARGETS twirlo twirlo-cli twirlo-exec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/twirlo
        PATTERN ".keep" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/twirlo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/twirlo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/twirlo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/twirlo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The command line's manual page, made from its --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/twirlo-cli.1
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr
            --name "propeller analysis by blade element momentum theory (command line)"
            --output ${PROJECT_BINARY_DIR}/twirlo-cli.1 $<TARGET_FILE:twirlo-cli>
    DEPENDS twirlo-cli VERBATIM)
  add_custom_target(twirlo_cli_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/twirlo-cli.1)
  install(FILES ${PROJECT_BINARY_DIR}/twirlo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: twirlo-cli's manual page is not made")
endif()

# The Python module goes into the site directory of the interpreter it was
# built for, for this prefix: Debian's lib/python3/dist-packages under /usr,
# lib/python3.X/dist-packages elsewhere (/usr/local: on the interpreter's path).
if(TWIRLO_PYTHON_BUILD)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(_site lib/python3/dist-packages)
  else()
    set(_site lib/python${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}/dist-packages)
  endif()
  set(TWIRLO_PYTHON_INSTALL_DIR ${_site} CACHE STRING
      "Where the Python module is installed, relative to the prefix")
  install(TARGETS twirlo_python LIBRARY DESTINATION ${TWIRLO_PYTHON_INSTALL_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/python/twirlo.pyi
          DESTINATION ${TWIRLO_PYTHON_INSTALL_DIR})
endif()

# `cpack -G DEB` in the build directory: a .deb for /usr whose dependencies
# are the run packages of tools/deps.sh (and what the module needs).
file(READ ${PROJECT_SOURCE_DIR}/tools/deps.sh _deps)
string(REGEX MATCH "RUN_PACKAGES=\"([^\"]*)\"" _run "${_deps}")
string(STRIP "${CMAKE_MATCH_1}" _run)
string(REGEX REPLACE "[ \t\r\n]+" ", " _run "${_run}")
if(TWIRLO_PYTHON_BUILD)
  string(APPEND _run ", python3, python3-numpy")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twirlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TWIRLO developers <twirlo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "propeller analysis by blade element momentum theory")
set(CPACK_PACKAGE_DESCRIPTION
    "TWIRLO analyses propellers by blade element momentum theory: a window (twirlo), a command line (twirlo-cli) and a Python module (twirlo), with polars made by XFOIL.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_run}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
