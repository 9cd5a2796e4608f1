#pragma once
// The audio library's back end while listening: the show's sound is what a source hears
// (the computer's output, a microphone) instead of a music file. It plays nothing itself,
// since it would hear itself, so the volume and the output's pauses change nothing; every
// stream the show opens is the source, whatever file it names, analysed at each request
// after the automatic level unless that is turned off.

#include <memory>

#include "platform/audio/audio_backend.h"
#include "platform/audio/sound_source.h"

// Tells of a lost source, in one line without the program's name; called on the show's thread.
using ListenLossReport = void (*)(const char* message);

// Listens to source from now on; autoLevel applies the automatic level; report may be null.
void ListenInstead(std::unique_ptr<SoundSource> source, bool autoLevel, ListenLossReport report);
// The back end that plays the source; a program selects it before BASS_Init.
const AudioBackend& ListenAudioBackend();
// Stops the source and forgets it; its streams read silence from then on.
void StopListening();
