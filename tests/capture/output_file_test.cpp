/*
 * Exercises the path an output takes: ExamineOutput decides what a path names, PrepareFile opens a
 * temporary file or the stream itself, and CommitFile or DiscardFile ends it. The tests use real
 * files, links and a FIFO in folders from MakeTempFolder, and judge mostly by what the file system
 * holds afterwards. Temporary names carry the process id or a drawn number, so expected names are
 * worked out at run time. One test replaces the source of those numbers for a while, and one needs
 * root and is skipped without it.
 */
#include "capture/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ogg_fixture.h"

// A file that cannot be opened reads as an empty string, so a match with some text also proves
// that the file exists.
static std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// access() follows links, so a dangling link counts as missing.
static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Only a dot inside the last component starts an extension: the one in "/x.d/file" belongs to the
// folder, and the leading one of ".hidden" to the stem, hence "..hidden" with the added dot.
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

// A name near the system's limit of 255 bytes keeps a temporary name within it: the stem is
// cut (whole UTF-8 characters only), then the extension.
TEST(PendingFile, ANameNearTheLimitHasATemporaryNameThatFits) {
  const std::string folder = MakeTempFolder();
  // 252 bytes with a stem of one: cutting the stem cannot make room for the leading dot and
  // ".partial-", so the extension has to give way too.
  const std::string longExtension = "a." + std::string(250, 'e');
  std::string accented;
  // 248 bytes of stem, 252 with ".csv". The added dot and ".partial-" alone bring that to 262, so
  // the stem must be cut, and a cut at an odd byte would split a character.
  for (int i = 0; i < 124; ++i) accented += "\xc3\xa9";  // "é", two bytes each
  for (const std::string& utf8 : {std::string(246, 'n') + ".csv", accented + ".csv", longExtension}) {
    PendingFile file;
    std::string error;
    ASSERT_TRUE(PrepareFile(folder + "/" + utf8, file, error)) << error;
    const std::string temporary = file.tempPath.substr(folder.size() + 1);
    EXPECT_LE(temporary.size(), 255u) << temporary;
    if (utf8 != longExtension) {
      EXPECT_EQ(temporary.substr(temporary.size() - 4), ".csv") << temporary;
    }
    // The temporary name begins with an added dot, so the kept stem is the cut - 1 bytes from
    // index 1. For "a.eee..." the name starts ".a.partial-", cut is 2 and one byte is compared.
    const size_t cut = temporary.find(".partial-");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(utf8.compare(0, cut - 1, temporary, 1, cut - 1), 0) << "the start of the stem: " << temporary;
    // 0xc3 is the first byte of "é"; as the last byte of the stem it would mean that its second
    // byte was cut off.
    EXPECT_NE(static_cast<unsigned char>(temporary[cut - 1]), 0xc3) << "a cut character: " << temporary;
    ASSERT_TRUE(CommitFile(file, error)) << error;
    EXPECT_TRUE(Exists(folder + "/" + utf8));
  }
}

TEST(PendingFile, TheFinalNameAppearsOnlyAtTheCommit) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/out.csv";
  {
    // The inner block closes the stream, so "old" is on disk before PrepareFile looks at the path.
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
  // Copied beforehand, so that the check below does not depend on what the commit leaves in file.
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
      {folder + "/missing/out.csv", "its folder " + folder + "/missing does not exist"},
      {folder, "it is a folder"},
      {folder + "/", "it names a folder"},
  };
  for (const auto& c : cases) {
    PendingFile file;
    std::string error;
    EXPECT_FALSE(PrepareFile(c.path, file, error)) << c.path;
    EXPECT_NE(error.find("cannot write " + c.path + ": " + c.errorPart), std::string::npos) << error;
    // A refusal leaves neither a temporary name nor a descriptor, so the caller has nothing to
    // remove or close.
    EXPECT_TRUE(file.tempPath.empty());
    EXPECT_EQ(file.descriptor, -1);
  }
}

// A folder with one of each kind of thing an output path can name.
class HostilePaths : public testing::Test {
 protected:
  // The link texts are relative and resolve inside folder_. "dangling" leads to "new", which does
  // not exist, "loop" leads to itself, and "hardlink" is a second name for the inode of "file".
  void SetUp() override {
    folder_ = MakeTempFolder();
    std::ofstream(folder_ + "/file") << "old";
    ASSERT_EQ(symlink("file", (folder_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("new", (folder_ + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", (folder_ + "/loop").c_str()), 0);
    ASSERT_EQ(link((folder_ + "/file").c_str(), (folder_ + "/hardlink").c_str()), 0);
    ASSERT_EQ(mkfifo((folder_ + "/fifo").c_str(), 0644), 0);
  }
  std::string folder_;
};

TEST_F(HostilePaths, EachKindIsWrittenWholeDirectlyOrRefused) {
  // Both descriptors lead to the same device and differ only in access mode, which must decide
  // between Stream and Refused. Their numbers go into the /dev/fd paths below, so they stay open
  // until the loop is done.
  const int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const struct {
    std::string path;
    OutputKind kind;
    std::string target;    // Expected target; empty: not checked
    const char* problem;   // Part of the problem; empty: none
  } cases[] = {
      {folder_ + "/new", OutputKind::New, folder_ + "/new", ""},
      {folder_ + "/file", OutputKind::Regular, folder_ + "/file", ""},
      {folder_ + "/link", OutputKind::Regular, folder_ + "/file", ""},  // Followed, the link stays
      {folder_ + "/dangling", OutputKind::New, folder_ + "/new", ""},
      {folder_ + "/fifo", OutputKind::Stream, folder_ + "/fifo", ""},
      {"/dev/null", OutputKind::Stream, "/dev/null", ""},
      {"/dev/fd/" + std::to_string(descriptor), OutputKind::Stream, "", ""},
      {"/dev/stdout", OutputKind::Stream, "", ""},
      {"/dev/fd/" + std::to_string(readOnly), OutputKind::Refused, "", "open for reading only"},
      {"/dev/fd/999", OutputKind::Refused, "", "descriptor 999 is not open"},
      {folder_, OutputKind::Refused, "", "it is a folder"},
      {folder_ + "/loop", OutputKind::Refused, "", "too many levels of symbolic links"},
      {"/proc/version", OutputKind::Refused, "", "a file of the kernel"},
      {folder_ + "/none/x", OutputKind::Unreachable, "", "does not exist"},
      {folder_ + "/file/x", OutputKind::Unreachable, "", "Not a directory"},
  };
  for (const auto& c : cases) {
    // Nobody reads the FIFO, so an examination that opened it for writing in blocking mode would
    // hang here.
    const OutputTarget output = ExamineOutput(c.path);
    EXPECT_EQ(output.kind, c.kind) << c.path << ": " << output.problem;
    if (!c.target.empty()) {
      EXPECT_EQ(output.target, c.target) << c.path;
    }
    // An empty expected problem is found in any string, so this check says nothing for the
    // accepted kinds; the next one demands that their problem really is empty.
    EXPECT_NE(output.problem.find(c.problem), std::string::npos) << c.path << ": " << output.problem;
    if (c.problem[0] == '\0') {
      EXPECT_EQ(output.problem, "") << c.path;
    }
  }
  close(descriptor);
  close(readOnly);
}

TEST_F(HostilePaths, SameOutputByIdentityAndByName) {
  const OutputTarget file = ExamineOutput(folder_ + "/file");
  EXPECT_TRUE(SameOutput(file, ExamineOutput(folder_ + "/link")));
  // The two names differ and neither is a symbolic link, so only the identity of the file can show
  // that they are one output.
  EXPECT_TRUE(SameOutput(file, ExamineOutput(folder_ + "/hardlink")));
  EXPECT_TRUE(SameOutput(file, ExamineOutput(folder_ + "/./file")));
  EXPECT_FALSE(SameOutput(file, ExamineOutput(folder_ + "/new")));
  // Two names of one file that does not exist yet.
  EXPECT_TRUE(SameOutput(ExamineOutput(folder_ + "/new"), ExamineOutput(folder_ + "/dangling")));
  EXPECT_TRUE(SameOutput(ExamineOutput("/dev/null"), ExamineOutput("/dev/null")));
}

TEST_F(HostilePaths, ALinkKeepsItsPlaceAndAStreamIsNeverRenamedOver) {
  PendingFile file;
  std::string error;
  ASSERT_TRUE(PrepareFile(folder_ + "/link", file, error)) << error;
  ASSERT_EQ(write(file.descriptor, "new", 3), 3);
  ASSERT_TRUE(CommitFile(file, error)) << error;
  struct stat status;
  // lstat() looks at the link itself; stat() would follow it and report a regular file whether or
  // not the link had been replaced.
  ASSERT_EQ(lstat((folder_ + "/link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(Contents(folder_ + "/file"), "new");

  PendingFile null;
  ASSERT_TRUE(PrepareFile("/dev/null", null, error)) << error;
  EXPECT_TRUE(null.stream);
  EXPECT_TRUE(null.tempPath.empty());
  // Above 2, the descriptor is clear of standard input, output and error.
  EXPECT_GT(null.descriptor, 2);
  EXPECT_EQ(write(null.descriptor, "x", 1), 1);
  ASSERT_TRUE(CommitFile(null, error)) << error;
  // A rename onto /dev/null would leave a regular file there, so a character device shows that the
  // commit kept away from it.
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(FolderOf, PathsAndBareNames) {
  EXPECT_EQ(FolderOf("/a/b/c.mp4"), "/a/b");
  // A bare name lies in the working folder, and a file in the root keeps "/"; an empty string
  // would name no folder in either case.
  EXPECT_EQ(FolderOf("c.mp4"), ".");
  EXPECT_EQ(FolderOf("/c.mp4"), "/");
}

// A link another user made in a shared sticky folder (such as /tmp) is never followed, as
// the kernel's protected_symlinks refuses it to open(): it could point anywhere the caller
// may write. The caller's own link there, and the folder owner's, are still followed.
TEST(ExamineOutput, ALinkPlantedByAnotherUserInASharedStickyFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kOtherUser = 65534;  // nobody
  const std::string shared = MakeTempFolder() + "/shared";
  const std::string victim = MakeTempFolder() + "/victim";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // The mode given to mkdir() is reduced by the umask, so the sticky, world-writable mode is set
  // in a step of its own.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::ofstream(victim) << "precious";
  const struct {
    const char* name;
    std::string target;
    uid_t owner;
    OutputKind kind;
  } cases[] = {
      {"planted", victim, kOtherUser, OutputKind::Refused},
      {"planted-dangling", victim + ".new", kOtherUser, OutputKind::Refused},
      {"own", victim, 0, OutputKind::Regular},
      // A planted link behind one's own: every link of the chain is looked at.
      {"own-to-planted", shared + "/planted", 0, OutputKind::Refused},
  };
  // Links are made in table order: "planted" already exists and belongs to the other user when
  // "own-to-planted" leads to it.
  for (const auto& c : cases) {
    const std::string path = shared + "/" + c.name;
    ASSERT_EQ(symlink(c.target.c_str(), path.c_str()), 0);
    // lchown() changes the owner of the link; chown() would follow it to the victim.
    ASSERT_EQ(lchown(path.c_str(), c.owner, c.owner), 0);
    const OutputTarget output = ExamineOutput(path);
    EXPECT_EQ(output.kind, c.kind) << c.name << ": " << output.problem;
    PendingFile file;
    std::string error;
    if (c.kind == OutputKind::Refused) {
      EXPECT_NE(output.problem.find("another user"), std::string::npos) << c.name << ": " << output.problem;
      EXPECT_FALSE(PrepareFile(path, file, error)) << c.name;
      EXPECT_FALSE(Exists(victim + ".new")) << c.name;
    }
  }
  EXPECT_EQ(Contents(victim), "precious");

  // In a sticky folder of another user, that user's link is the folder owner's, and followed.
  const std::string owned = MakeTempFolder() + "/owned";
  ASSERT_EQ(mkdir(owned.c_str(), 0700), 0);
  ASSERT_EQ(chmod(owned.c_str(), 01777), 0);
  // The caller is root, so the link made here is not its own, and only the match between the
  // owners of link and folder lets it be followed.
  ASSERT_EQ(chown(owned.c_str(), kOtherUser, kOtherUser), 0);
  const std::string ownersLink = owned + "/link";
  ASSERT_EQ(symlink(victim.c_str(), ownersLink.c_str()), 0);
  ASSERT_EQ(lchown(ownersLink.c_str(), kOtherUser, kOtherUser), 0);
  const OutputTarget output = ExamineOutput(ownersLink);
  EXPECT_EQ(output.kind, OutputKind::Regular) << output.problem;
  EXPECT_EQ(output.target, victim);
}

// A file already at a temporary name belongs to someone else (a capture of the same process
// id in another PID namespace, or one long gone): it is never removed, another name is
// tried, and two files in progress for one path never share a name.
TEST(PendingFile, AFileAtATemporaryNameIsNeverRemoved) {
  // Static, because the lambda below captures nothing. The draws are 7, 7, 8, 9, and then 9 again
  // for any further one. With 7 taken, the first file passes over two draws and gets 8, and the
  // second gets 9.
  static const uint32_t parts[] = {7, 7, 8, 9};
  static size_t drawn = 0;
  SetUniquePartSource([] { return parts[std::min(drawn++, std::size(parts) - 1)]; });
  const std::string path = MakeTempFolder() + "/show.csv";
  const std::string taken = UniqueTemporaryPathFor(path, 7);
  std::ofstream(taken) << "another capture's";
  PendingFile first, second;
  std::string error;
  ASSERT_TRUE(PrepareFile(path, first, error)) << error;
  ASSERT_TRUE(PrepareFile(path, second, error)) << error;
  // Cleared before the checks, so that later tests do not draw from these parts.
  SetUniquePartSource(nullptr);
  EXPECT_EQ(first.tempPath, UniqueTemporaryPathFor(path, 8)) << "the name after the two that were taken";
  EXPECT_EQ(second.tempPath, UniqueTemporaryPathFor(path, 9));
  EXPECT_EQ(Contents(taken), "another capture's");
  DiscardFile(first);
  ASSERT_TRUE(CommitFile(second, error)) << error;
  EXPECT_EQ(Contents(taken), "another capture's");
  EXPECT_TRUE(Exists(path));
}

// Replacing a file keeps its permissions: -y must not open a private file to everyone.
TEST(PendingFile, AReplacedFileKeepsItsMode) {
  const std::string path = MakeTempFolder() + "/private.csv";
  std::ofstream(path) << "old";
  // 0600 differs from the 0644 that a usual umask of 022 gives a file created with 0666, so a mode
  // that was not carried over would show.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  PendingFile file;
  std::string error;
  ASSERT_TRUE(PrepareFile(path, file, error)) << error;
  ASSERT_TRUE(CommitFile(file, error)) << error;
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}
