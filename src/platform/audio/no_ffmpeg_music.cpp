#include "platform/audio/ffmpeg_music.h"

// The reader of builds without FFmpeg (the WebAssembly one): no format but Ogg Vorbis is
// read, so every other file is one the show cannot play.

struct FfmpegMusic::Impl {};

std::unique_ptr<FfmpegMusic> FfmpegMusic::Open(std::unique_ptr<MusicBytes>, double) { return nullptr; }

FfmpegMusic::FfmpegMusic(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FfmpegMusic::~FfmpegMusic() = default;

// Never called: no reader is ever opened.
int FfmpegMusic::Rate() const { return 0; }

int FfmpegMusic::Channels() const { return 0; }

int64_t FfmpegMusic::Frames() const { return 0; }

long FfmpegMusic::Read(float*, long) { return 0; }

bool FfmpegMusic::Rewind() { return false; }
