#include "platform/sdl/audio_output_player.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/audio/spectrum.h"

constexpr long kDecodeBlock = 1024;        // File frames decoded at a time, at most
constexpr int kHistoryFrames = 1 << 17;    // Mono frames kept: the window plus the decoder's lead, at any rate
constexpr int kMaxBlocksPerRender = 512;   // Bounds the decoding one render may do, whatever the file's rate
constexpr int64_t kRateChangesKeptSeconds = 2;  // How far behind the output rate changes are still mapped

AudioOutputPlayer::AudioOutputPlayer(std::unique_ptr<MusicFile> file, int outputRate)
    : file_(std::move(file)), outputRate_(outputRate), history_(kHistoryFrames) {
  // A file far slower than the output decodes in smaller blocks, so that one block never
  // turns into more than about a block of output; a chained file by its slowest link.
  int slowest = file_->SampleRate();
  for (const MusicLink& link : file_->Links()) slowest = std::min(slowest, link.rate);
  decodeBlock_ = std::clamp<long>(kDecodeBlock * static_cast<long long>(slowest) / outputRate, 1, kDecodeBlock);
  chunk_.resize(static_cast<size_t>(decodeBlock_) * file_->Channels());
  stereo_.resize(2 * decodeBlock_);
  mono_.resize(decodeBlock_);
  converterRate_ = file_->SampleRate();
  converter_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, converterRate_, AUDIO_F32SYS, 2, outputRate_);
  rateChanges_.push_back({0, 0, converterRate_});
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
    drained_.clear();
    drainedFirst_ = 0;
    history_.Restart(0);
    rateChanges_.assign(1, {0, 0, converterRate_});
    rendered_ = 0;
    padding_ = 0;
    ended_ = false;
  }
  readSinceStart_ = false;
  playing_ = true;
}

long AudioOutputPlayer::QueuedBytes() const {
  return static_cast<long>((drained_.size() - drainedFirst_) * sizeof(float)) + SDL_AudioStreamAvailable(converter_);
}

// Moves to a converter from rate: what the old one holds is converted to the end and
// played first, and the new rate is heard from the output frame after it.
void AudioOutputPlayer::ChangeRate(int rate) {
  _SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, rate, AUDIO_F32SYS, 2, outputRate_);
  // Without a converter for the new rate the music goes on at the old one rather than stop.
  if (converter == nullptr) return;
  SDL_AudioStreamFlush(converter_);
  drained_.erase(drained_.begin(), drained_.begin() + static_cast<long>(drainedFirst_));
  drainedFirst_ = 0;
  const size_t held = drained_.size();
  drained_.resize(held + static_cast<size_t>(SDL_AudioStreamAvailable(converter_)) / sizeof(float));
  const int got = SDL_AudioStreamGet(converter_, drained_.data() + held, static_cast<int>((drained_.size() - held) * sizeof(float)));
  drained_.resize(held + static_cast<size_t>(std::max(got, 0)) / sizeof(float));
  SDL_FreeAudioStream(converter_);
  converter_ = converter;
  converterRate_ = rate;

  const RateChange change = {rendered_ + static_cast<int64_t>(drained_.size() / 2), history_.End(), rate};
  if (rateChanges_.back().outputFrame == change.outputFrame) rateChanges_.pop_back();
  rateChanges_.push_back(change);
  // Changes long behind what is heard are no longer asked for.
  const int64_t oldestAsked = rendered_ - kRateChangesKeptSeconds * outputRate_;
  while (rateChanges_.size() > 1 && rateChanges_[1].outputFrame <= oldestAsked) rateChanges_.pop_front();
}

// Hands frames of the file at rate to the converter and the history.
void AudioOutputPlayer::Convert(const float* interleaved, long frames, int rate) {
  if (rate != converterRate_) ChangeRate(rate);
  const int channels = file_->Channels();
  MixToMono(interleaved, channels, frames, mono_.data());
  for (long frame = 0; frame < frames; ++frame) {
    const float* in = &interleaved[frame * channels];
    const float mono = mono_[frame];
    // Stereo plays as it is; other layouts differ from count to count, so the mix goes to both sides.
    const bool stereo = channels == 2;
    stereo_[2 * frame] = stereo ? in[0] : mono;
    stereo_[2 * frame + 1] = stereo ? in[1] : mono;
  }
  history_.Push(mono_.data(), frames);
  SDL_AudioStreamPut(converter_, stereo_.data(), static_cast<int>(frames * 2 * sizeof(float)));
}

// Decodes up to one block into the converter and the history, starting the file over
// at its end when looping, so that a file shorter than a block still fills one; false
// once the music has ended.
bool AudioOutputPlayer::DecodeMore() {
  if (ended_) return false;
  const int channels = file_->Channels();
  long staged = 0;  // Frames of one rate in chunk_, not yet converted
  int stagedRate = 0;
  long decoded = 0;
  while (decoded < decodeBlock_) {
    float* at = chunk_.data() + staged * channels;
    const long got = file_->Read(at, decodeBlock_ - decoded);
    if (got == 0) {
      // Starting over right after the last frame makes the loop seamless; a file that
      // gives nothing from its start ends instead of spinning.
      if (!loop_ || !readSinceStart_ || !file_->Seek(0)) break;
      readSinceStart_ = false;
      continue;
    }
    readSinceStart_ = true;
    if (staged > 0 && file_->ReadRate() != stagedRate) {
      Convert(chunk_.data(), staged, stagedRate);
      std::memmove(chunk_.data(), at, static_cast<size_t>(got * channels) * sizeof(float));
      staged = 0;
    }
    stagedRate = file_->ReadRate();
    staged += got;
    decoded += got;
  }
  if (staged > 0) Convert(chunk_.data(), staged, stagedRate);
  if (decoded == 0) {
    ended_ = true;
    SDL_AudioStreamFlush(converter_);
    return false;
  }
  return true;
}

void AudioOutputPlayer::Render(float* stereo, long frames) {
  const int wanted = static_cast<int>(frames * 2 * sizeof(float));
  int got = 0;
  if (playing_) {
    for (int blocks = 0; blocks < kMaxBlocksPerRender && QueuedBytes() < wanted; ++blocks) {
      if (!DecodeMore()) break;
    }
    // The output of an earlier rate's converter plays first.
    const size_t fromDrained = std::min(drained_.size() - drainedFirst_, static_cast<size_t>(2 * frames));
    std::copy_n(drained_.begin() + static_cast<long>(drainedFirst_), fromDrained, stereo);
    drainedFirst_ += fromDrained;
    if (drainedFirst_ == drained_.size()) {
      drained_.clear();
      drainedFirst_ = 0;
    }
    got = static_cast<int>(fromDrained * sizeof(float));
    got += std::max(0, SDL_AudioStreamGet(converter_, stereo + fromDrained, wanted - got));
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
  outputFrame = std::max<int64_t>(outputFrame, 0);
  // The last change of rate heard by then; the first one is at output frame 0.
  auto change = rateChanges_.rbegin();
  while (std::next(change) != rateChanges_.rend() && change->outputFrame > outputFrame) ++change;
  const int64_t rate = change->rate;
  const int64_t since = std::max<int64_t>(outputFrame - change->outputFrame, 0);
  // Split so that the product cannot overflow at any rate.
  int64_t end = change->sample + since / outputRate_ * rate + since % outputRate_ * rate / outputRate_;
  // Before the start, and past a non-looping end, the music is silent.
  history_.Window(end, kSpectrumWindow, mono);
}
