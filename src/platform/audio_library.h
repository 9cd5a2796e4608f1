#pragma once
// What the show needs of an audio library: version, initialisation, one file stream
// played in a loop, volume, the spectrum of what plays now, stop and free.

#include <cstdint>

#include "platform/window_ui.h"

using StreamHandle = uint32_t;  // A music stream; 0 means none

constexpr uint32_t kAudioLibraryVersion = 0x80001;  // The version the show was made for
constexpr uint32_t kStreamLoopFlag = 4;              // BASS_StreamPlay: start again at the end
constexpr uint32_t kSpectrumRequest = 0x80000002;    // BASS_ChannelGetData: 1024 floats of a 2048-sample FFT
constexpr int kSpectrumBins = 1024;                  // Floats that kSpectrumRequest fills

// The library's version, 0x80001 here.
uint32_t BASS_GetVersion();
// Opens output device (-1: the default) at frequency Hz; false when no output at all can start.
bool BASS_Init(int device, uint32_t frequency, uint32_t flags, WindowHandle window);
// Opens a music file by name (fromMemory false): Ogg Vorbis or any format FFmpeg reads;
// 0 on failure, with BASS_ErrorGetCode set.
StreamHandle BASS_StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t flags);
// The code of the last failure, 0 when the last call succeeded.
int BASS_ErrorGetCode();
// Sets the output volume, 0..100; 0 silences the output only.
bool BASS_SetVolume(uint32_t volume);
// Starts the output.
bool BASS_Start();
// Starts playing a stream; with kStreamLoopFlag it loops without a gap.
bool BASS_StreamPlay(StreamHandle stream, bool flush, uint32_t flags);
// Fills buffer with the spectrum of what is audible now; -1 (buffer untouched) on a bad handle or request.
int32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t request);
// Stops the output; harmless when repeated or before init.
bool BASS_Stop();
// Releases everything the library holds; harmless when repeated or before init.
bool BASS_Free();

// Not the library's own: how much later than the output reports the sound is heard (a
// Bluetooth speaker, a television), so that the spectrum follows what is heard; 0 at first.
void SetAudioDelayMs(int delayMs);

// Error codes of BASS_ErrorGetCode.
constexpr int kAudioOk = 0;               // No failure
constexpr int kAudioErrorInit = 8;        // The library was not initialised
constexpr int kAudioErrorHandle = 5;      // The handle is 0 or not known
constexpr int kAudioErrorFileOpen = 2;    // The file cannot be opened or read
constexpr int kAudioErrorFileFormat = 41; // The file is no music either reader plays, or is damaged
constexpr int kAudioErrorDevice = 23;     // No output could be started
constexpr int kAudioErrorIllegal = 20;    // A request or parameter the library does not take
