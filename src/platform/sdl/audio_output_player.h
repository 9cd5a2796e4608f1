#pragma once
// One music file played at the output rate, looping without a gap: decodes as it plays
// and keeps the latest decoded samples, mixed to mono, for the spectrum of what is heard.
// Each link of a chained file plays at its own rate. Not thread-safe: the audio output
// and the show's thread share it under one lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/music_file.h"
#include "platform/audio/sample_ring.h"

struct _SDL_AudioStream;

class AudioOutputPlayer {
 public:
  // Plays file at outputRate Hz in stereo; check Ready() before use.
  AudioOutputPlayer(std::unique_ptr<MusicFile> file, int outputRate);
  ~AudioOutputPlayer();
  AudioOutputPlayer(const AudioOutputPlayer&) = delete;
  AudioOutputPlayer& operator=(const AudioOutputPlayer&) = delete;

  // False when no converter to the output rate could be made.
  bool Ready() const;
  // Starts playing (again from the start when restart); with loop the music starts over at its end.
  void Play(bool loop, bool restart);
  // Fills frames of interleaved stereo output; silence before Play and after a non-looping end.
  void Render(float* stereo, long frames);
  // Output frames of music rendered since playing began: silence padding a decoding
  // shortfall does not count, silence after a non-looping end does.
  int64_t RenderedFrames() const;
  // The output frames of music heard while the last unplayed frames of the latest render are still to play.
  int64_t HeardFrames(int64_t unplayed) const;
  // The kSpectrumWindow mono samples, at the file's rate there, that end at output frame outputFrame: 0 before the start and after a non-looping end.
  void AudibleWindow(int64_t outputFrame, float* mono) const;

  // Where the music's rate changes: from output frame outputFrame on, file sample sample onwards is heard at rate.
  struct RateChange {
    int64_t outputFrame;
    int64_t sample;
    int rate;
  };

 private:
  bool DecodeMore();
  void Convert(const float* interleaved, long frames, int rate);
  void ChangeRate(int rate);
  long QueuedBytes() const;

  std::unique_ptr<MusicFile> file_;
  int outputRate_;
  long decodeBlock_ = 0;        // File frames decoded at a time
  _SDL_AudioStream* converter_ = nullptr;
  int converterRate_ = 0;       // The rate converter_ takes
  std::vector<float> drained_;  // Output of the converter of an earlier rate, still to play
  size_t drainedFirst_ = 0;     // Its first sample not yet played
  std::deque<RateChange> rateChanges_;  // Since Play, the first at output frame 0; old ones are dropped
  bool playing_ = false;
  bool loop_ = false;
  bool ended_ = false;
  bool readSinceStart_ = false; // Whether the file gave a frame since it was last read from its start
  int64_t rendered_ = 0;        // Output frames of music since Play
  long padding_ = 0;            // Frames of silence that end the latest render, not in rendered_
  SampleRing history_;          // The latest decoded frames in mono, numbered since Play across loops
  std::vector<float> chunk_;    // One decoded block, interleaved as in the file
  std::vector<float> stereo_;   // The same block in stereo
  std::vector<float> mono_;     // The same block in mono
};
