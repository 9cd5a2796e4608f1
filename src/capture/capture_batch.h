#pragma once
// kira-capture --video-dir DIR MUSIC...: one video of each song, each made by a capture of
// its own (this program again, started as a child), several at once. The batch skips the
// videos that exist (so a stopped one resumes), goes on past a song that fails, shows one
// progress line for all, and ends with a summary.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_options.h"

// One song of a batch and what became of it.
struct BatchSong {
  std::string music;  // As given
  std::string video;  // DIR/<song's name>.mp4, made unique within the batch
  int64_t frames = 0; // Frames its capture makes
  enum class Outcome { Pending, Made, Skipped, Failed } outcome = Outcome::Pending;
};

// The videos of the songs in folder: each named after its song's file without the
// extension, with -2, -3, ... where two songs would share a name (compared as the file
// system compares names).
std::vector<BatchSong> NameBatchVideos(const std::vector<std::string>& songs, const std::string& folder);
// Captures of a batch at once without -j: as many as keep the cores busy, at most songs.
int DefaultBatchJobs(int cores, int songs);
// The arguments of the capture of one song: the batch's own options, the song, its video.
std::vector<std::string> SongCaptureArguments(const CaptureOptions& options, const BatchSong& song);
// The one line that ends a batch: how many videos were made, skipped and failed, and where.
std::string BatchSummary(const std::vector<BatchSong>& songs, const std::string& folder, double realSeconds);
// Runs the batch the options describe; the process exit status (1 when any song failed).
int RunCaptureBatch(const CaptureOptions& options);
// Stops every running capture of the batch and waits for each to remove its unfinished
// files; safe inside a signal handler.
void StopBatchCaptures();
