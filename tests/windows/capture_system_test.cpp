// kira-capture's Windows layer under Wine: ffmpeg's command line and pipe (with a fake
// ffmpeg.exe), finding ffmpeg in PATH, and the rules of the output files, in folders whose
// names have spaces and non-ASCII letters.

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/output_file.h"
#include "capture/video_encoder.h"
#include "capture/win32/win32_text.h"
#include "tests/capture/fake_video.h"

// A new, empty folder in the temporary folder, named with a space and non-ASCII letters
// (process ids come back, so a number is tried until the name is free).
static std::string NewFolder() {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  for (unsigned number = GetTickCount();; ++number) {
    const std::string folder = Utf8Text(temporary) + "kira capture ā ü " + std::to_string(number);
    if (CreateDirectoryW(WideText(folder).c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;
  }
}

static bool Exists(const std::string& path) { return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

static std::string Contents(const std::string& path) {
  std::string text;
  if (FILE* file = _wfopen(WideText(path).c_str(), L"rb")) {
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    std::fclose(file);
  }
  return text;
}

static void Write(const std::string& path, const std::string& text) {
  FILE* file = _wfopen(WideText(path).c_str(), L"wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

static const std::string kFakeFfmpeg = KIRA_FAKE_FFMPEG;  // The fake ffmpeg.exe, alone in its folder

// Sets an environment variable for the fakes this process starts; empty removes it.
static void SetEnvironment(const wchar_t* name, const std::string& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : WideText(value).c_str());
}

TEST(WindowsVideoEncoder, FfmpegGetsEveryArgumentAsGivenAndEveryFrame) {
  const std::string folder = NewFolder();
  const std::string log = folder + "\\log.txt";
  SetEnvironment(L"KIRA_FAKE_FFMPEG_LOG", log);
  SetEnvironment(L"KIRA_FAKE_FFMPEG_EXIT", "");
  VideoEncoder encoder;
  std::string error;
  ASSERT_TRUE(PrepareFile(folder + "\\the show.mp4", encoder.file, error)) << error;
  CloseDescriptor(encoder.file.descriptor);  // ffmpeg opens it by name
  encoder.file.descriptor = -1;
  VideoSettings settings;
  settings.outputPath = encoder.file.tempPath;
  settings.container = "mp4";
  settings.width = 4;
  settings.height = 2;
  // What the command line must carry through unchanged: spaces, quotes, backslashes before
  // a quote and at the end, tabs, and an empty argument.
  settings.musicPath = "C:\\a b\\say \"hi\\\"\\ and\ttab\\\\";
  settings.preset = "";
  const std::vector<Pixel> frame(8, 0x00ff8000u);
  ASSERT_TRUE(StartVideoEncoder(encoder, kFakeFfmpeg, settings, error)) << error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteVideoFrame(encoder, frame.data(), 4, 2, error)) << error;
  ASSERT_TRUE(FinishVideoEncoder(encoder, error)) << error;

  std::string expected;
  for (const std::string& argument : VideoEncoderArguments(settings)) expected += argument + "\n";
  const std::string logged = Contents(log);
  const size_t programEnd = logged.find('\n');
  ASSERT_NE(programEnd, std::string::npos) << "ffmpeg wrote no log";
  // The program name is the full path it was started by; the rest is exact.
  EXPECT_EQ(logged.substr(programEnd), expected.substr(expected.find('\n')) + "stdin 96\n");
  EXPECT_EQ(Contents(folder + "\\the show.mp4"), kFakeMp4);
  EXPECT_FALSE(Exists(settings.outputPath));
  EXPECT_EQ(encoder.pid, -1);
}

// The encoder fails whether it has already exited when a frame is written (the pipe breaks)
// or the end finds its exit status; either way nothing is left behind.
TEST(WindowsVideoEncoder, AFailingFfmpegLeavesNoVideo) {
  SetEnvironment(L"KIRA_FAKE_FFMPEG_EXIT", "3");
  for (const int pauseMs : {0, 500}) {
    const std::string folder = NewFolder();
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(PrepareFile(folder + "\\v.mkv", encoder.file, error)) << error;
    CloseDescriptor(encoder.file.descriptor);
    encoder.file.descriptor = -1;
    VideoSettings settings;
    settings.outputPath = encoder.file.tempPath;
    settings.container = "matroska";
    ASSERT_TRUE(StartVideoEncoder(encoder, kFakeFfmpeg, settings, error)) << error;
    Sleep(pauseMs);
    const std::vector<Pixel> frame(kFramePixels, 0);
    bool written = true;
    for (int i = 0; i < 3 && written; ++i) written = WriteVideoFrame(encoder, frame.data(), kFrameWidth, kFrameHeight, error);
    if (written) {
      EXPECT_FALSE(FinishVideoEncoder(encoder, error)) << "pause " << pauseMs;
    }
    EXPECT_NE(error.find("failed: ffmpeg failed with exit status 3"), std::string::npos) << "pause " << pauseMs << ": " << error;
    EXPECT_FALSE(Exists(folder + "\\v.mkv"));
    EXPECT_FALSE(Exists(settings.outputPath));
  }
  SetEnvironment(L"KIRA_FAKE_FFMPEG_EXIT", "");
}

TEST(WindowsVideoEncoder, FfmpegIsFfmpegExeInAFolderOfPath) {
  wchar_t saved[32768];
  const DWORD length = GetEnvironmentVariableW(L"PATH", saved, 32768);
  const std::string folder = kFakeFfmpeg.substr(0, kFakeFfmpeg.find_last_of("\\/"));
  SetEnvironment(L"PATH", "C:\\no such folder;;\"" + folder + "\";C:\\windows");
  const std::string found = FindProgram(kVideoEncoderProgram);
  EXPECT_EQ(WideText(found).size() > 0 && Exists(found), true) << found;
  EXPECT_EQ(found.substr(found.size() - 11), "\\ffmpeg.exe");
  SetEnvironment(L"PATH", "C:\\no such folder;C:\\windows");
  EXPECT_EQ(FindProgram(kVideoEncoderProgram), "");
  SetEnvironmentVariableW(L"PATH", length > 0 ? saved : nullptr);
}

TEST(WindowsOutputFile, WrittenUnderATemporaryNameAndMovedInPlaceWhole) {
  const std::string folder = NewFolder();
  const std::string path = folder + "\\trace ā.csv";
  Write(path, "old");
  PendingFile file;
  std::string error;
  ASSERT_TRUE(PrepareFile(path, file, error)) << error;
  EXPECT_EQ(FolderOf(file.tempPath), folder);
  ASSERT_EQ(_write(file.descriptor, "new\n", 4), 4);
  EXPECT_EQ(Contents(path), "old");
  const std::string temporary = file.tempPath;
  ASSERT_TRUE(CommitFile(file, error)) << error;
  EXPECT_EQ(Contents(path), "new\n");  // Binary: no carriage return
  EXPECT_FALSE(Exists(temporary));

  PendingFile discarded;
  ASSERT_TRUE(PrepareFile(folder + "\\gone.csv", discarded, error)) << error;
  const std::string discardedTemporary = discarded.tempPath;
  DiscardFile(discarded);
  EXPECT_FALSE(Exists(discardedTemporary));
  EXPECT_FALSE(Exists(folder + "\\gone.csv"));

  // A file that appears under a new output's name while it is written is not replaced.
  PendingFile raced;
  ASSERT_TRUE(PrepareFile(folder + "\\raced.csv", raced, error)) << error;
  const std::string racedTemporary = raced.tempPath;
  Write(folder + "\\raced.csv", "theirs");
  EXPECT_FALSE(CommitFile(raced, error));
  EXPECT_EQ(Contents(folder + "\\raced.csv"), "theirs");
  EXPECT_FALSE(Exists(racedTemporary));

  // An interruption removes what is still pending, even while it is open.
  PendingFile open;
  ASSERT_TRUE(PrepareFile(folder + "\\open.png", open, error)) << error;
  RemovePendingFiles();
  CloseDescriptor(open.descriptor);
  EXPECT_FALSE(Exists(open.tempPath));
}

TEST(WindowsOutputFile, WhatAPathNames) {
  const std::string folder = NewFolder();
  Write(folder + "\\there.csv", "x");
  const struct {
    std::string path;
    OutputKind kind;
    std::string problem;
  } cases[] = {
      {folder + "\\new.csv", OutputKind::New, ""},
      {folder + "/there.csv", OutputKind::Regular, ""},
      {folder, OutputKind::Refused, "it is a folder"},
      {folder + "\\", OutputKind::Refused, "it names a folder"},
      {folder + "\\missing\\x.csv", OutputKind::Unreachable, "its folder " + folder + "\\missing does not exist"},
      {"NUL", OutputKind::Stream, ""},
  };
  for (const auto& c : cases) {
    const OutputTarget output = ExamineOutput(c.path);
    EXPECT_EQ(output.kind, c.kind) << c.path;
    EXPECT_EQ(output.problem, c.problem) << c.path;
  }
  // Either slash, any case, trailing dots and spaces (which Windows drops): the same file;
  // before it exists too.
  const struct {
    const char *one, *other;
  } same[] = {{"\\there.csv", "/there.csv"}, {"\\new.csv", "/new.csv"}, {"\\new.csv", "\\NEW.CSV"},
              {"\\new.csv", "\\new.csv."}, {"\\new.csv", "\\new.csv . ."}, {"\\there.csv", "\\there.csv "}};
  for (const auto& c : same) {
    EXPECT_TRUE(SameOutput(ExamineOutput(folder + c.one), ExamineOutput(folder + c.other))) << c.other;
  }
  EXPECT_FALSE(SameOutput(ExamineOutput(folder + "\\new.csv"), ExamineOutput(folder + "\\there.csv")));
  const struct {
    const char *path, *folder;
  } folders[] = {{"C:\\a\\b.csv", "C:\\a"}, {"C:\\b.csv", "C:\\"}, {"C:b.csv", "C:"}, {"b.csv", "."}, {"a/b\\c", "a/b"}};
  for (const auto& c : folders) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}
