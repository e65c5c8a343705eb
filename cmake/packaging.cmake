# Installation and packages: `cmake --install` lays out a desktop program (Linux: /usr/bin, menu entry, icons,
# AppStream metainfo, manual page); `cpack -G DEB` makes a Debian package of it, `cpack -G ZIP` the Windows zip.
set(BREVITA_APP_ID org.brevita.BrevitaProof)
set(BREVITA_MAINTAINER "The Brevita developers <brevita@example.org>" CACHE STRING "Package maintainer")
set(BREVITA_DATA ${CMAKE_SOURCE_DIR}/data)

if(WIN32)
  # The zip holds the two programs and the texts side by side.
  install(TARGETS BrevitaProof brevita-check RUNTIME DESTINATION .)
  install(FILES README.md THIRD-PARTY-NOTICES.txt DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  # MeCab's dictionary, where the word-class checks look for it: beside the exe.
  if(TARGET ipadic)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/ipadic DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  install(TARGETS BrevitaProof brevita-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${BREVITA_DATA}/${BREVITA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${BREVITA_DATA}/icons/${BREVITA_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${BREVITA_DATA}/icons/${size}.png RENAME ${BREVITA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  configure_file(${BREVITA_DATA}/${BREVITA_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${BREVITA_APP_ID}.metainfo.xml
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${BREVITA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Manual page and Debian changelog, compressed as Debian installs them (no name or time stamp in the gzip header,
  # so a rebuild gives the same bytes).
  set(docs ${CMAKE_BINARY_DIR}/data)
  configure_file(${BREVITA_DATA}/brevita-check.1.in ${docs}/brevita-check.1 @ONLY)
  configure_file(${BREVITA_DATA}/BrevitaProof.1.in ${docs}/BrevitaProof.1 @ONLY)
  configure_file(${BREVITA_DATA}/changelog.in ${docs}/changelog @ONLY)
  find_program(GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${docs}/brevita-check.1.gz ${docs}/BrevitaProof.1.gz ${docs}/changelog.gz
    COMMAND ${GZIP} -9nkf brevita-check.1 BrevitaProof.1 changelog
    WORKING_DIRECTORY ${docs}
    DEPENDS ${docs}/brevita-check.1 ${docs}/BrevitaProof.1 ${docs}/changelog)
  add_custom_target(brevita_docs ALL DEPENDS ${docs}/brevita-check.1.gz ${docs}/BrevitaProof.1.gz ${docs}/changelog.gz)
  install(FILES ${docs}/brevita-check.1.gz ${docs}/BrevitaProof.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${BREVITA_DATA}/copyright ${docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brevita)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME brevita)
set(CPACK_PACKAGE_VENDOR "The Brevita developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check a Japanese article and read an editor's advice")
set(CPACK_PACKAGE_CONTACT "${BREVITA_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build" "/third_party/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Paste a Japanese article into the left pane and press the check button: an
editor's advice from Google's Gemini API (improvements, typos and omissions,
better phrasings) appears in the right pane. You bring your own API key.

brevita-check gives the same advice for a file, for scripts and editors.")
# Libraries as dpkg-shlibdeps finds them in the programs; the fonts the window draws with and MeCab's dictionary
# are read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-symbola, mecab-ipadic-utf8")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
