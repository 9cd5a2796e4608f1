# Installing: the programs, the demo track, the desktop entry with its icons, the manual
# pages and the shell completion, each in its usual place under the prefix; and CPack's
# Debian package of the same files (cmake --build build --target package).

include(GNUInstallDirs)

# kira falls back to the demo track installed here.
set(KIRA_FULL_SHARE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/kira)

install(TARGETS kira-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/show/qx-kirara.ogg DESTINATION ${CMAKE_INSTALL_DATADIR}/kira)
install(FILES resources/kira-capture.bash-completion RENAME kira-capture
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The manual pages name the version and the demo track's installed path.
foreach(page kira kira-capture)
  configure_file(resources/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

if(TARGET kira)
  target_compile_definitions(kira PRIVATE KIRA_SHARE_DIR="${KIRA_FULL_SHARE_DIR}")
  install(TARGETS kira RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES resources/kira.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/kira.bash-completion RENAME kira DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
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

# kira_<version>_amd64.deb, its library dependencies found by dpkg-shlibdeps. It installs
# under the same prefix as cmake --install, which kira's demo track path was built for:
# configure with -DCMAKE_INSTALL_PREFIX=/usr for a package that installs into /usr.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kira)
  set(CPACK_PACKAGE_CONTACT "The kira developers <kira@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio-visual show")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "real-time audio-visual show
 kira plays one piece of music and draws a rotating, self-similar star figure
 over a greyscale eye that glows with the bass, following the music's spectrum.
 kira-capture renders the same show offline to a video, PNG frames or a trace.
 .
 The show flashes full-screen pictures rapidly when the music falls quiet.")
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # kira-capture's videos are made by the ffmpeg program.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endif()
