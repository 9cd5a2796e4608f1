#include "capture/capture_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Parses a batch's command line given without the program name.
static CaptureOptions ParseBatch(std::vector<const char*> args) {
  args.insert(args.begin(), "kira-capture");
  const CaptureParse parse = ParseCaptureOptions(static_cast<int>(args.size()), args.data());
  EXPECT_EQ(parse.error, "");
  return parse.options;
}

TEST(NameBatchVideos, EachSongsNameWithoutItsExtensionMadeUniqueInOrder) {
  const std::vector<BatchSong> songs = NameBatchVideos(
      {"album/01 Intro.flac", "a.mp3", "other/a.ogg", "a-2.wav", "b.tar.gz", ".ogg", "noextension", "a.mp3"}, "out");
  std::vector<std::string> videos;
  for (const BatchSong& song : songs) videos.push_back(song.video);
  EXPECT_EQ(videos, (std::vector<std::string>{"out/01 Intro.mp4", "out/a.mp4", "out/a-2.mp4", "out/a-2-2.mp4",
                                              "out/b.tar.mp4", "out/.ogg.mp4", "out/noextension.mp4", "out/a-3.mp4"}));
  EXPECT_EQ(NameBatchVideos({"x.ogg"}, "out/").front().video, "out/x.mp4");
}

TEST(DefaultBatchJobs, OneForEveryFewCoresAtLeastOneAtMostTheSongs) {
  const struct {
    int cores, songs, jobs;
  } cases[] = {{15, 8, 5}, {15, 2, 2}, {2, 8, 1}, {0, 8, 1}, {64, 100, 21}, {15, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(DefaultBatchJobs(c.cores, c.songs), c.jobs) << c.cores << " " << c.songs;
}

// Each song's capture gets the batch's options as written, its music and video, as long as
// its song unless the batch said how long, without a bar and with its frames on standard output.
TEST(SongCaptureArguments, TheBatchsOptionsTheSongAndItsVideo) {
  const CaptureOptions options =
      ParseBatch({"--video-dir", "out", "-j", "3", "--size=1080p", "--crf", "18", "a.ogg", "--gentle", "b.mp3"});
  EXPECT_EQ(options.songs, (std::vector<std::string>{"a.ogg", "b.mp3"}));
  EXPECT_EQ(options.jobs, 3);
  EXPECT_TRUE(options.untilMusicEnds);
  const std::vector<BatchSong> songs = NameBatchVideos(options.songs, options.videoDir);
  EXPECT_EQ(SongCaptureArguments(options, songs[1]),
            (std::vector<std::string>{"--size=1080p", "--crf", "18", "--gentle", "--music", "b.mp3", "--video",
                                      "out/b.mp4", "--seconds", "music", "--quiet", "--progress-lines"}));
  // Songs longer than the show may loop it: each still ends with its song.
  EXPECT_TRUE(ParseBatch({"--video-dir", "out", "--loop", "long.flac"}).untilMusicEnds);
  const CaptureOptions timed = ParseBatch({"--video-dir=out", "-j2", "--quiet", "--seconds", "5", "--", "-odd.ogg"});
  EXPECT_EQ(timed.jobs, 2);
  EXPECT_FALSE(timed.untilMusicEnds);
  EXPECT_EQ(SongCaptureArguments(timed, NameBatchVideos(timed.songs, timed.videoDir).front()),
            (std::vector<std::string>{"--quiet", "--seconds", "5", "--music", "-odd.ogg", "--video", "out/-odd.mp4",
                                      "--progress-lines"}));
}
