#include "capture/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ogg_fixture.h"

static std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(TemporaryPathFor, HiddenInTheSameFolderWithTheSameExtension) {
  const std::string pid = std::to_string(getpid());
  const struct {
    std::string path, temporary;
  } cases[] = {
      {"/a/b/show.mp4", "/a/b/.show.partial-" + pid + ".mp4"},
      {"trace.csv", ".trace.partial-" + pid + ".csv"},
      {"/x/noextension", "/x/.noextension.partial-" + pid},
      {"/x/.hidden", "/x/..hidden.partial-" + pid},
      {"/x.d/file", "/x.d/.file.partial-" + pid},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryPathFor(c.path), c.temporary) << c.path;
}

TEST(PendingFile, TheFinalNameAppearsOnlyAtTheCommit) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/out.csv";
  {
    std::ofstream old(path);
    old << "old";
  }
  PendingFile file;
  std::string error;
  ASSERT_TRUE(PrepareFile(path, file, error)) << error;
  {
    std::ofstream out(file.tempPath);
    out << "new";
  }
  EXPECT_EQ(Contents(path), "old");
  const std::string temporary = file.tempPath;
  ASSERT_TRUE(CommitFile(file, error)) << error;
  EXPECT_EQ(Contents(path), "new");
  EXPECT_FALSE(Exists(temporary));

  PendingFile discarded;
  ASSERT_TRUE(PrepareFile(folder + "/gone.csv", discarded, error));
  const std::string discardedTemporary = discarded.tempPath;
  DiscardFile(discarded);
  EXPECT_FALSE(Exists(discardedTemporary));
  EXPECT_FALSE(Exists(folder + "/gone.csv"));
}

TEST(PendingFile, OutputsThatCannotBeWrittenAreRefusedAtOnce) {
  const std::string folder = MakeTempFolder();
  const struct {
    std::string path, errorPart;
  } cases[] = {
      {folder + "/missing/out.csv", "No such file or directory"},
      {folder, "it is a folder"},
  };
  for (const auto& c : cases) {
    PendingFile file;
    std::string error;
    EXPECT_FALSE(PrepareFile(c.path, file, error)) << c.path;
    EXPECT_NE(error.find("cannot write " + c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    EXPECT_TRUE(file.tempPath.empty());
  }
}

TEST(AbsolutePath, AbsoluteEmptyAndRelativePaths) {
  EXPECT_EQ(AbsolutePath("/x/y"), "/x/y");
  EXPECT_EQ(AbsolutePath(""), "");
  EXPECT_EQ(AbsolutePath("y").front(), '/');
}
