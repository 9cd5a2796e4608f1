# The hardening Debian builds its packages with, as dpkg-buildflags gives it with every
# feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all): checked C library calls (fortify),
# the stack protector, format checks, and relocations made read-only and bound at start.
# Only those flags are taken: optimisation stays the build type's, so the show's numbers
# keep their bits. A sanitized build has its own checks, and a build without
# optimisation cannot fortify. Emscripten's C library has no checked calls and its linker
# no -z options.
option(KIRA_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(KIRA_HARDENING AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT KIRA_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(KIRA_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT KIRA_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found (package dpkg-dev): building without hardening flags")
  else()
    set(kira_hardening_flags)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KIRA_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag IN LISTS flags)
        if(flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security)")
          add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${flag}>)
          list(APPEND kira_hardening_flags ${flag})
        elseif(flag MATCHES "^-Wl,-z,")
          add_link_options(${flag})
          list(APPEND kira_hardening_flags ${flag})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES kira_hardening_flags)
    message(STATUS "Hardening flags: ${kira_hardening_flags}")
  endif()
endif()
