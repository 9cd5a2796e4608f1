#!/usr/bin/env bash
# Cross-builds FFmpeg's libavformat, libavcodec, libswresample and libavutil for Windows
# from Debian's own source package, as static libraries, for reading music: audio
# demuxers, parsers and decoders only (no encoders, no network, no external library), so
# the libraries are LGPL. Its own cache beside build_deps.sh's, keyed by the source
# version, the toolchain, this script and tools/debian_libraries.sh, so that neither
# rebuilds the other.
#   tools/windows/build_ffmpeg.sh          build (once) and print the prefix
#   tools/windows/build_ffmpeg.sh --print  print the prefix a build would use
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
formats=$here/../../src/platform/audio/ffmpeg_formats.h  # The reader's lists of formats
host=x86_64-w64-mingw32
cc=$host-gcc-posix
log_name=build_ffmpeg
# shellcheck source=../debian_libraries.sh
. "$here/../debian_libraries.sh"
# The Linux build links the installed libraries of this source version.
source_package=ffmpeg
binary_package=libavcodec-dev
sources=("$source_package $binary_package")

key_text() {
  source_versions "${sources[@]}"
  "$cc" --version | head -n1
  sha256sum "$here/build_ffmpeg.sh" "$debian_libraries" "$formats" | cut -d' ' -f1
}

require_installed "${sources[@]}"
version=$(source_version "$binary_package")
open_library_cache "${KIRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/windows-deps}" ffmpeg "${1:-}"
fetch_sources "${sources[@]}"
src=$(srcdir "$source_package")

# What a music file may hold: its containers (the sound of video containers too), the
# parsers that split their streams into frames, and the audio decoders; the very lists
# the reader opens files with on every system, so that both read and refuse the same files.
format_list() { sed -n "s/^#define KIRA_MUSIC_$1 \"\(.*\)\"\$/\1/p" "$formats"; }
demuxers=$(format_list DEMUXERS)
parsers=$(format_list PARSERS)
decoders=$(format_list DECODERS)
[ -n "$demuxers" ] && [ -n "$parsers" ] && [ -n "$decoders" ] || { log "no format lists in $formats"; exit 1; }

log "configuring and building FFmpeg $version (its decoders only; many minutes)"
cd "$src"
quiet ./configure --prefix="$prefix" --enable-cross-compile --cross-prefix=$host- --cc="$cc" --arch=x86_64 \
  --target-os=mingw32 --pkg-config=pkg-config --enable-static --disable-shared \
  --disable-everything --disable-autodetect --disable-network --disable-programs --disable-doc \
  --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc --disable-x86asm --disable-debug \
  --enable-demuxer="$demuxers" --enable-parser="$parsers" --enable-decoder="$decoders"
# LGPL and nothing else: no GPL or non-free part was asked for.
grep -q '^License: LGPL version 2.1 or later' "$work/last.log" || { log "the configuration is not LGPL"; exit 1; }
quiet make -j"$jobs"
quiet make install

mkdir -p "$prefix/licences"
cp debian/copyright "$prefix/licences/ffmpeg.txt"
cp COPYING.LGPLv2.1 "$prefix/licences/LGPL-2.1.txt"
close_library_cache
