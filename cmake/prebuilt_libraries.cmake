# The libraries of a cross build (Windows, the browser), which tools/windows/build_deps.sh
# and tools/web/build_deps.sh build as static archives into a cache: imported targets
# under the names the Linux build gets from pkg-config, so the folders' lists stay the
# same. Included once KIRA_DEPS_LIB and KIRA_DEPS_INCLUDE name the cache's folders.

# kira_prebuilt_library(NAME libraries...): one imported target over archives of the
# cache; an entry that is a flag or a bare name (ws2_32) is a library of the system.
function(kira_prebuilt_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(archive ${ARGN})
    if(archive MATCHES "^-|^[a-z0-9_]+$")
      list(APPEND files ${archive})
    else()
      list(APPEND files ${KIRA_DEPS_LIB}/${archive})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KIRA_DEPS_INCLUDE}
    INTERFACE_LINK_LIBRARIES "${files}")
endfunction()

# What every build of the show links.
kira_prebuilt_library(PkgConfig::ZLIB libz.a)
kira_prebuilt_library(PkgConfig::OGG libogg.a)
kira_prebuilt_library(PkgConfig::VORBISFILE libvorbisfile.a libvorbis.a libogg.a)
kira_prebuilt_library(PkgConfig::VORBISENC libvorbisenc.a libvorbis.a libogg.a)
kira_prebuilt_library(PkgConfig::FFTW3F libfftw3f.a)
kira_prebuilt_library(PkgConfig::LIBPNG libpng16.a libz.a)
