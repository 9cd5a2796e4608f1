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
  sha256sum "$here/build_ffmpeg.sh" "$debian_libraries" | cut -d' ' -f1
}

require_installed "${sources[@]}"
version=$(source_version "$binary_package")
open_library_cache "${KIRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/windows-deps}" ffmpeg "${1:-}"
fetch_sources "${sources[@]}"
src=$(srcdir "$source_package")

# What a music file may hold: its containers (the sound of video containers too), the
# parsers that split their streams into frames, and the audio decoders.
demuxers=aac,ac3,aiff,amr,ape,asf,au,avi,caf,dsf,dts,dtshd,eac3,flac,flv,iff,matroska,mlp,mov,mp3,mpc,mpc8,mpegps,mpegts,
demuxers+=ogg,tak,truehd,tta,voc,w64,wav,wsaud,wv,xwma
parsers=aac,aac_latm,ac3,adx,amr,cook,dca,dolby_e,flac,gsm,mlp,mpegaudio,opus,sipr,tak,vorbis,xma
decoders=aac,aac_fixed,aac_latm,ac3,ac3_fixed,eac3,alac,als,ape,atrac1,atrac3,atrac3p,atrac9,cook,dca,dsd_lsbf,dsd_msbf,
decoders+=dsd_lsbf_planar,dsd_msbf_planar,flac,gsm,gsm_ms,amrnb,amrwb,mlp,truehd,mp1,mp1float,mp2,mp2float,mp3,mp3float,
decoders+=mp3adu,mp3adufloat,mp3on4,mp3on4float,mpc7,mpc8,nellymoser,opus,qdm2,ra_144,ra_288,ralf,sipr,tak,tta,vorbis,
decoders+=wavpack,wmalossless,wmapro,wmav1,wmav2,wmavoice,adpcm_ima_wav,adpcm_ms,adpcm_ima_qt,adpcm_g722,adpcm_g726,
decoders+=pcm_alaw,pcm_mulaw,pcm_f32be,pcm_f32le,pcm_f64be,pcm_f64le,pcm_s16be,pcm_s16be_planar,pcm_s16le,
decoders+=pcm_s16le_planar,pcm_s24be,pcm_s24le,pcm_s24le_planar,pcm_s32be,pcm_s32le,pcm_s32le_planar,pcm_s8,
decoders+=pcm_s8_planar,pcm_u16be,pcm_u16le,pcm_u24be,pcm_u24le,pcm_u32be,pcm_u32le,pcm_u8,pcm_s64be,pcm_s64le,
decoders+=pcm_bluray,pcm_dvd,pcm_lxf,pcm_sga,pcm_vidc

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
