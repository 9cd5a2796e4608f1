# Installing: the programs, the demo track, the desktop entry with its icons, the manual
# pages and the shell completion, each in its usual place under the prefix; and CPack's
# Debian package of the same files (cmake --build build --target package).

include(GNUInstallDirs)

# Who answers for the package, and where kira's home and source are: the package's
# Maintainer and Homepage, its copyright file and the AppStream entry all say these.
set(KIRA_MAINTAINER "The kira authors <maintainers@kira.example.org>" CACHE STRING
    "The package's maintainer, name and address")
set(KIRA_HOMEPAGE "https://kira.example.org" CACHE STRING "kira's home page, where its source is")
# The AppStream id: the home page's host name, reversed.
string(REGEX REPLACE "^[a-z]+://([^/]+).*" "\\1" kira_host "${KIRA_HOMEPAGE}")
string(REPLACE "." ";" kira_host_parts "${kira_host}")
list(REVERSE kira_host_parts)
list(JOIN kira_host_parts "." KIRA_APPSTREAM_ID)

install(TARGETS kira-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The programs find the demo track as ../share/kira from their own folder.
install(FILES ${CMAKE_BINARY_DIR}/show/qx-kirara.ogg DESTINATION ${CMAKE_INSTALL_DATADIR}/kira)
install(FILES resources/kira-capture.bash-completion RENAME kira-capture
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The manual pages name the version, compressed as Debian's policy asks (-n: no name or
# time inside, so the same page gives the same bytes).
set(man_pages)
foreach(page kira kira-capture)
  configure_file(resources/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The licence in Debian's machine-readable form, and the package's changelog, compressed.
configure_file(resources/debian/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/debian/changelog ${CMAKE_BINARY_DIR}/doc/changelog.Debian
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/doc/changelog.Debian
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${man_pages} ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES resources/debian/lintian-overrides RENAME kira DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

if(TARGET kira)
  install(TARGETS kira RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES resources/kira.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/kira.bash-completion RENAME kira DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  configure_file(resources/kira.metainfo.xml.in ${CMAKE_BINARY_DIR}/${KIRA_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${KIRA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The icon theme's sizes, each painted by the code that paints the windows' icon.
  set(icons)
  foreach(size 48 128 256)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kira.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND make_program_icon ${size} ${icon}
      DEPENDS make_program_icon
      VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(program_icons ALL DEPENDS ${icons})
endif()

# kira_<version>-<release>_amd64.deb, its library dependencies found by dpkg-shlibdeps.
# It installs under /usr whatever prefix this build folder has, as Debian's policy asks;
# the programs find their files from where they lie.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kira)
  set(CPACK_PACKAGE_CONTACT "${KIRA_MAINTAINER}")
  set(CPACK_PACKAGE_HOMEPAGE_URL "${KIRA_HOMEPAGE}")
  # The release of the package, as in the first line of resources/debian/changelog.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  # CPack puts the summary first, then this text, each line indented, a blank line a paragraph break.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio-visual show")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kira plays one piece of music and draws a rotating, self-similar star figure
over a greyscale eye that glows with the bass, following the music's spectrum.
kira-capture renders the same show offline to a video, PNG frames or a trace.

The show flashes full-screen pictures rapidly when the music falls quiet.")
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # kira-capture's videos are made by the ffmpeg program; listening loads the sound
  # server's client library when it starts.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, libpulse0")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endif()
