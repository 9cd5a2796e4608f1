# The Windows build: cross-compiled with mingw-w64 (tools/windows/toolchain.cmake) against
# the static libraries that tools/windows/build_deps.sh builds from Debian's sources into
# KIRA_WINDOWS_DEPS. The programs need no DLL beside them, and the tests run under Wine.
if(NOT KIRA_WINDOWS_DEPS OR NOT EXISTS ${KIRA_WINDOWS_DEPS}/.complete)
  message(FATAL_ERROR "KIRA_WINDOWS_DEPS must name the folder tools/windows/build_deps.sh printed")
endif()
# FFmpeg's libraries, for music that is not Ogg Vorbis, have a cache of their own.
if(NOT KIRA_WINDOWS_FFMPEG OR NOT EXISTS ${KIRA_WINDOWS_FFMPEG}/.complete)
  message(FATAL_ERROR "KIRA_WINDOWS_FFMPEG must name the folder tools/windows/build_ffmpeg.sh printed")
endif()

# Everything static, the C and C++ runtimes included: kira.exe runs from its zip alone.
add_link_options(-static -static-libgcc -static-libstdc++)
# UTF-8 as the programs' code page (the manifest) needs nothing more of the code, but the
# C runtime must not translate line ends of the files written in text mode.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
# Music files past 2 GiB seek as on Linux: 64-bit off_t and fseeko.
add_compile_definitions(_FILE_OFFSET_BITS=64)

set(KIRA_DEPS_LIB ${KIRA_WINDOWS_DEPS}/lib)
set(KIRA_DEPS_INCLUDE ${KIRA_WINDOWS_DEPS}/include)

include(${CMAKE_CURRENT_LIST_DIR}/prebuilt_libraries.cmake)

# FFmpeg's, with the system libraries of their .pc files' Libs.private.
set(KIRA_FFMPEG_LIB ${KIRA_WINDOWS_FFMPEG}/lib)
add_library(PkgConfig::FFMPEG INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::FFMPEG PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KIRA_WINDOWS_FFMPEG}/include
  INTERFACE_LINK_LIBRARIES "${KIRA_FFMPEG_LIB}/libavformat.a;${KIRA_FFMPEG_LIB}/libavcodec.a;${KIRA_FFMPEG_LIB}/libswresample.a;${KIRA_FFMPEG_LIB}/libavutil.a;atomic;bcrypt;ole32;user32")
# SDL's own system libraries (its sdl2.pc, Libs.private).
kira_prebuilt_library(PkgConfig::SDL2 libSDL2.a setupapi winmm imm32 version oleaut32 ole32 gdi32 uuid cfgmgr32 user32
  advapi32 shell32)
# SDL's headers are included by their bare names, as its sdl2.pc arranges on Linux.
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${KIRA_DEPS_INCLUDE}/SDL2)

# GoogleTest from Debian's source package of it (libgtest-dev ships the sources).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# ctest runs the Windows tests under Wine, in a prefix of this build (made on first use).
find_program(KIRA_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KIRA_WINE NAMES wine64 wine)
if(KIRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/windows/wine_run.sh)
endif()
