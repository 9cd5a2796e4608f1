#pragma once
// What FFmpeg may read as music, one list for every system: the Windows build of FFmpeg
// is configured with these very lists (tools/windows/build_ffmpeg.sh reads them from this
// file), and the Linux one opens files with them, so both read and refuse the same files.
// Each list is one line: the build script takes the text between its quotes.

// Containers of sound: audio files and the sound of common video containers. Never a
// playlist, manifest, concat script, network, device, image or game-music demuxer: every
// one of these reads only the bytes it is given.
#define KIRA_MUSIC_DEMUXERS "aac,ac3,aiff,amr,ape,asf,au,avi,caf,dsf,dts,dtshd,eac3,flac,flv,iff,matroska,mlp,mov,mp3,mpc,mpc8,mpegts,ogg,tak,truehd,tta,voc,w64,wav,wsaud,wv,xwma"

// The parsers that split those containers' streams into frames.
#define KIRA_MUSIC_PARSERS "aac,aac_latm,ac3,adx,amr,cook,dca,dolby_e,flac,gsm,mlp,mpegaudio,opus,sipr,tak,vorbis,xma"

// Audio decoders: the only ones opened, for the music and while its streams are probed
// (so that no picture of a video is ever decoded).
#define KIRA_MUSIC_DECODERS "aac,aac_fixed,aac_latm,ac3,ac3_fixed,eac3,alac,als,ape,atrac1,atrac3,atrac9,cook,dca,dsd_lsbf,dsd_msbf,dsd_lsbf_planar,dsd_msbf_planar,flac,gsm,gsm_ms,amrnb,amrwb,mlp,truehd,mp1,mp1float,mp2,mp2float,mp3,mp3float,mp3adu,mp3adufloat,mp3on4,mp3on4float,mpc7,mpc8,nellymoser,opus,qdm2,ralf,sipr,tak,tta,vorbis,wavpack,wmalossless,wmapro,wmav1,wmav2,wmavoice,adpcm_ima_wav,adpcm_ms,adpcm_ima_qt,pcm_alaw,pcm_mulaw,pcm_f32be,pcm_f32le,pcm_f64be,pcm_f64le,pcm_s16be,pcm_s16be_planar,pcm_s16le,pcm_s16le_planar,pcm_s24be,pcm_s24le,pcm_s24le_planar,pcm_s32be,pcm_s32le,pcm_s32le_planar,pcm_s8,pcm_s8_planar,pcm_u16be,pcm_u16le,pcm_u24be,pcm_u24le,pcm_u32be,pcm_u32le,pcm_u8,pcm_s64be,pcm_s64le,pcm_bluray,pcm_dvd,pcm_lxf,pcm_sga,pcm_vidc"
