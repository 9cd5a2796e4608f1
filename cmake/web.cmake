# The WebAssembly build: compiled with Debian's Emscripten (emcmake) against the static
# libraries that tools/web/build_deps.sh builds from Debian's sources into KIRA_WEB_DEPS.
# No desktop platform and no FFmpeg: a music file that is not Ogg Vorbis is one the show
# cannot play (the page decodes other formats in the browser itself).
if(NOT KIRA_WEB_DEPS OR NOT EXISTS ${KIRA_WEB_DEPS}/.complete)
  message(FATAL_ERROR "KIRA_WEB_DEPS must name the folder tools/web/build_deps.sh printed")
endif()
set(KIRA_DESKTOP OFF CACHE BOOL "" FORCE)
set(KIRA_FFMPEG OFF CACHE BOOL "" FORCE)

# The platform's calls report failures by throwing DynamicError (display_kit.h), which
# Emscripten would otherwise turn into an abort. Its JavaScript-based exceptions are the
# ones that work with the page's ASYNCIFY.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The show's frames and pictures are static data of some 75 MB: memory starts above
# them, and grows with the music.
add_link_options(-sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1)

# Emscripten's optimiser, run as the programs are linked, finds its JavaScript parser
# (acorn) among Debian's Node modules.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(KIRA_DEPS_LIB ${KIRA_WEB_DEPS}/lib)
set(KIRA_DEPS_INCLUDE ${KIRA_WEB_DEPS}/include)

include(${CMAKE_CURRENT_LIST_DIR}/prebuilt_libraries.cmake)

# Node runs the programs that ctest starts (kira-capture.js): its experimental fetch would
# be taken for a browser's by Emscripten's runtime.
find_program(KIRA_NODE NAMES node nodejs)
if(KIRA_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIRA_NODE} --no-experimental-fetch)
endif()
