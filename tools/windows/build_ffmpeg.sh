#!/usr/bin/env bash
# Cross-builds FFmpeg's libavformat, libavcodec, libswresample and libavutil for Windows
# from Debian's own source package, as static libraries, for reading music: audio
# demuxers, parsers and decoders only (no encoders, no network, no external library), so
# the libraries are LGPL. Its own cache beside build_deps.sh's, keyed by the source
# version, the toolchain and this script, so that neither rebuilds the other.
#   tools/windows/build_ffmpeg.sh          build (once) and print the prefix
#   tools/windows/build_ffmpeg.sh --print  print the prefix a build would use
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=x86_64-w64-mingw32
cc=$host-gcc-posix
jobs=${KIRA_JOBS:-2}
# The Linux build links the installed libraries of this source version.
source_package=ffmpeg
binary_package=libavcodec-dev

version=$(dpkg-query -W -f='${source:Version}' "$binary_package" 2>/dev/null) || {
  echo "build_ffmpeg: $binary_package is not installed; run tools/setup.sh packages first" >&2; exit 1; }

key_text() {
  echo "$source_package $version"
  "$cc" --version | head -n1
  sha256sum "$here/build_ffmpeg.sh" "$here/debian_sources.sh" | cut -d' ' -f1
}

cache_root=${KIRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kira/windows-deps}
key=$(key_text | sha256sum | cut -c1-16)
prefix=$cache_root/ffmpeg-$key

if [ "${1:-}" = "--print" ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

log() { echo "build_ffmpeg: $*" >&2; }
# The fetched source is kept until the build completes, whatever changed in between.
work=$cache_root/work-ffmpeg
mkdir -p "$work"
quiet() { "$@" >"$work/last.log" 2>&1 || { tail -n 40 "$work/last.log" >&2; exit 1; }; }

# shellcheck source=debian_sources.sh
source "$here/debian_sources.sh"
if [ ! -f "$work/fetched" ]; then
  log "fetching Debian's $source_package source into $work"
  fetch_debian_source "$work" "$source_package" "$version"
  touch "$work/fetched"
fi
src=$(find "$work/src" -maxdepth 1 -type d -name "$source_package-*" | head -n1)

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
key_text > "$prefix/versions.txt"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
