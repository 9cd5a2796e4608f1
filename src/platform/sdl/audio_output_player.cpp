#include "platform/sdl/audio_output_player.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/common/spectrum.h"

constexpr long kDecodeBlock = 1024;        // File frames decoded at a time, at most
constexpr int kHistoryFrames = 1 << 17;    // Mono frames kept: the window plus the decoder's lead, at any rate
constexpr int kMaxBlocksPerRender = 512;   // Bounds the decoding one render may do, whatever the file's rate

AudioOutputPlayer::AudioOutputPlayer(std::unique_ptr<MusicFile> file, int outputRate)
    : file_(std::move(file)), outputRate_(outputRate), history_(kHistoryFrames) {
  // A file far slower than the output decodes in smaller blocks, so that one block never
  // turns into more than about a block of output.
  decodeBlock_ = std::clamp<long>(kDecodeBlock * static_cast<long long>(file_->SampleRate()) / outputRate, 1, kDecodeBlock);
  chunk_.resize(static_cast<size_t>(decodeBlock_) * file_->Channels());
  stereo_.resize(2 * decodeBlock_);
  mono_.resize(decodeBlock_);
  converter_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, file_->SampleRate(), AUDIO_F32SYS, 2, outputRate_);
}

AudioOutputPlayer::~AudioOutputPlayer() {
  if (converter_ != nullptr) SDL_FreeAudioStream(converter_);
}

bool AudioOutputPlayer::Ready() const { return converter_ != nullptr; }

void AudioOutputPlayer::Play(bool loop, bool restart) {
  loop_ = loop;
  if (playing_ && !restart && !ended_) return;
  if (restart || ended_) {
    file_->Seek(0);
    SDL_AudioStreamClear(converter_);
    history_.Restart(0);
    rendered_ = 0;
    padding_ = 0;
    ended_ = false;
  }
  playing_ = true;
}

// Decodes one block into the converter and the history; false once the music has ended.
bool AudioOutputPlayer::DecodeMore() {
  if (ended_) return false;
  long got = file_->Read(chunk_.data(), decodeBlock_);
  // Starting over right after the last frame makes the loop seamless; a file that
  // gives nothing from its start ends instead of spinning.
  if (got == 0 && loop_ && history_.End() > 0 && file_->Seek(0)) got = file_->Read(chunk_.data(), decodeBlock_);
  if (got == 0) {
    ended_ = true;
    SDL_AudioStreamFlush(converter_);
    return false;
  }

  const int channels = file_->Channels();
  MixToMono(chunk_.data(), channels, got, mono_.data());
  for (long frame = 0; frame < got; ++frame) {
    const float* in = &chunk_[frame * channels];
    const float mono = mono_[frame];
    // Stereo plays as it is; other layouts differ from count to count, so the mix goes to both sides.
    const bool stereo = channels == 2;
    stereo_[2 * frame] = stereo ? in[0] : mono;
    stereo_[2 * frame + 1] = stereo ? in[1] : mono;
  }
  history_.Push(mono_.data(), got);
  SDL_AudioStreamPut(converter_, stereo_.data(), static_cast<int>(got * 2 * sizeof(float)));
  return true;
}

void AudioOutputPlayer::Render(float* stereo, long frames) {
  const int wanted = static_cast<int>(frames * 2 * sizeof(float));
  int got = 0;
  if (playing_) {
    for (int blocks = 0; blocks < kMaxBlocksPerRender && SDL_AudioStreamAvailable(converter_) < wanted; ++blocks) {
      if (!DecodeMore()) break;
    }
    got = std::max(0, SDL_AudioStreamGet(converter_, stereo, wanted));
    // Silence that pads a shortfall is no music: counting it would put the analysed window
    // ahead of what is heard. Past a non-looping end, though, silence is what plays.
    const long counted = ended_ ? frames : got / static_cast<long>(2 * sizeof(float));
    rendered_ += counted;
    padding_ = frames - counted;
  }
  std::memset(reinterpret_cast<char*>(stereo) + got, 0, static_cast<size_t>(wanted - got));
}

int64_t AudioOutputPlayer::RenderedFrames() const { return rendered_; }

int64_t AudioOutputPlayer::HeardFrames(int64_t unplayed) const {
  // The padding sits at the end of the latest render and was never counted.
  return rendered_ - std::max<int64_t>(0, unplayed - padding_);
}

void AudioOutputPlayer::AudibleWindow(int64_t outputFrame, float* mono) const {
  const int64_t rate = file_->SampleRate();
  outputFrame = std::max<int64_t>(outputFrame, 0);
  // Split so that the product cannot overflow at any rate.
  int64_t end = outputFrame / outputRate_ * rate + outputFrame % outputRate_ * rate / outputRate_;
  // Before the start, and past a non-looping end, the music is silent.
  history_.Window(end, kSpectrumWindow, mono);
}
