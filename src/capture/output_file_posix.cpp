/*
 * Decides what an output path names and sees a file through from temporary name to final one.
 * ExamineOutput follows links and sorts the path into a kind; PrepareFile acts on that kind,
 * opening a stream directly or creating a temporary file. CommitFile then renames that file into
 * place and DiscardFile deletes it, so one of them must follow a successful PrepareFile. Temporary
 * names and one made folder are also kept in static arrays, which RemovePendingFiles can read from
 * a signal handler. The remaining functions are small queries and folder operations.
 */
#include "capture/output_file.h"

// Outputs on POSIX systems (Linux): descriptors, rename(2), and the kernel's file flags.

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstring>

#include "capture/interrupts.h"

constexpr int kPendingSlots = 8;  // Temporary files that can be open at once: trace, video, one frame

// The temporary files in progress, for RemovePendingFiles; a slot is used while its flag is set.
static char PendingPaths[kPendingSlots][PATH_MAX];
// volatile sig_atomic_t is the type that a signal handler may share with the code it interrupts.
static volatile sig_atomic_t PendingUsed[kPendingSlots];

// A path of PATH_MAX bytes or more, or a ninth file at once, is not remembered: RemovePendingFiles
// then misses it, while CommitFile and DiscardFile still work from file.tempPath.
static void Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) continue;
    std::memcpy(PendingPaths[slot], path.c_str(), path.size() + 1);
    // The flag goes up after the copy, because RemovePendingFiles uses the path as soon as it
    // finds the flag set.
    PendingUsed[slot] = 1;
    return;
  }
}

static void Unregister(const std::string& path) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot] && path == PendingPaths[slot]) PendingUsed[slot] = 0;
  }
}

// A folder made for this run's output, removed with the files if it is still empty.
static char PendingFolder[PATH_MAX];
static volatile sig_atomic_t PendingFolderUsed = 0;

// Works from fixed arrays with plain unlink and rmdir calls, since a signal handler may neither
// allocate memory nor take locks.
void RemovePendingFiles() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) unlink(PendingPaths[slot]);
    PendingUsed[slot] = 0;
  }
  // The folder comes after the files because rmdir fails on one that still has entries; a folder
  // holding finished outputs therefore stays.
  if (PendingFolderUsed) rmdir(PendingFolder);
  PendingFolderUsed = 0;
}

void RegisterMadeFolder(const std::string& path) {
  // Lowered before the buffer is overwritten, so that an interruption does not act on a
  // half-copied path. Only one folder is held: a new call forgets the previous one, even when the
  // new path is too long to keep.
  PendingFolderUsed = 0;
  if (path.size() >= PATH_MAX) return;
  std::memcpy(PendingFolder, path.c_str(), path.size() + 1);
  PendingFolderUsed = 1;
}

// "out/a.mp4" gives "out", "/a.mp4" gives "/" and "a.mp4" gives ".", so the result can always be
// passed to stat.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The descriptor a path such as /dev/fd/3, /dev/stdout or /proc/self/fd/3 names, or -1.
static int DescriptorPath(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  std::string number;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (path.rfind(prefix, 0) == 0) number = path.substr(std::strlen(prefix));
  }
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  if (path.rfind(own, 0) == 0) number = path.substr(own.size());
  // Nine digits at most, so that stoi cannot overflow an int: 999999999 still fits. "/dev/fd/3"
  // gives 3, while "/dev/fd/" and "/dev/fd/3/x" give -1.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(number);
}

// True when path lies in /proc or /sys, whose files are the kernel's controls, not storage.
static bool KernelFiles(const std::string& path) {
  struct statfs system;
  // statfs needs a path that exists, so for a new file ExamineOutput asks about its folder
  // instead. A failed call counts as not the kernel's.
  return statfs(path.c_str(), &system) == 0 && (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
}

constexpr int kMaxLinks = 40;  // Links followed before a loop is assumed, as the kernel does

// Records the identity of target and of its folder.
static void Identify(OutputTarget& output, const struct stat* status) {
  const size_t slash = output.target.find_last_of('/');
  output.name = slash == std::string::npos ? output.target : output.target.substr(slash + 1);
  struct stat folder;
  // stat follows links, so a folder reached by two different names gets the same identity. When it
  // fails, both folder fields stay 0.
  if (stat(FolderOf(output.target).c_str(), &folder) == 0) {
    output.folderDevice = folder.st_dev;
    output.folderInode = folder.st_ino;
  }
  output.exists = status != nullptr;
  if (status != nullptr) {
    output.device = status->st_dev;
    output.inode = status->st_ino;
  }
}

// Takes the output by value, so the caller's findings so far, such as target, go back along with
// the refusal.
static OutputTarget Refuse(OutputTarget output, const std::string& why) {
  output.kind = OutputKind::Refused;
  output.problem = why;
  return output;
}

OutputTarget ExamineOutput(const std::string& path) {
  OutputTarget output;
  output.path = path;
  output.target = path;
  if (path.empty() || path.back() == '/') return Refuse(output, "it names a folder");
  // One pass more than the links allowed: after 40 links, the pass with hop 40 still examines the
  // file they lead to. A 41st link ends the loop.
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    // Tested on every pass and before lstat, because /dev/stdout and its like are links themselves
    // on Linux. Following them could end at the regular file behind the descriptor, which would
    // then be replaced instead of written in order.
    const int descriptor = DescriptorPath(output.target);
    if (descriptor >= 0) {
      const int flags = fcntl(descriptor, F_GETFL);
      struct stat status;
      if (flags < 0 || fstat(descriptor, &status) != 0) {
        return Refuse(output, "descriptor " + std::to_string(descriptor) + " is not open");
      }
      // O_RDONLY is 0 on Linux, so the access mode has to be masked out and compared, not tested
      // as a bit.
      if ((flags & O_ACCMODE) == O_RDONLY) {
        return Refuse(output, "descriptor " + std::to_string(descriptor) + " is open for reading only");
      }
      output.kind = OutputKind::Stream;
      output.descriptor = descriptor;
      Identify(output, &status);
      return output;
    }
    struct stat status;
    // lstat shows a link itself, so each one is followed by hand below. A link to a missing file
    // thus ends as New at its target, and the link survives the rename.
    if (lstat(output.target.c_str(), &status) != 0) {
      // Saved now, since the stat call below can change errno.
      const int failure = errno;
      const std::string folderPath = FolderOf(output.target);
      struct stat folder;
      if (failure == ENOENT && stat(folderPath.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        if (KernelFiles(folderPath)) return Refuse(output, "its folder " + folderPath + " belongs to the kernel");
        output.kind = OutputKind::New;
        Identify(output, nullptr);
        return output;
      }
      output.kind = OutputKind::Unreachable;
      output.problem = failure == ENOENT ? "its folder " + folderPath + " does not exist" : std::strerror(failure);
      return output;
    }
    if (S_ISLNK(status.st_mode)) {
      // One byte more than the reported length, so a result that fills the buffer means the link
      // grew meanwhile and was cut off. Links in /proc report size 0 and get PATH_MAX instead.
      std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
      const ssize_t length = readlink(output.target.c_str(), link.data(), link.size());
      if (length < 0 || static_cast<size_t>(length) >= link.size()) return Refuse(output, "its link cannot be read");
      link.resize(static_cast<size_t>(length));
      // A relative link starts from its own folder, not from the current one: "out/a.mp4" linking
      // to "../b.mp4" becomes "out/../b.mp4".
      output.target = link[0] == '/' ? link : FolderOf(output.target) + "/" + link;
      continue;
    }
    Identify(output, &status);
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
      output.kind = OutputKind::Stream;
      return output;
    }
    if (S_ISDIR(status.st_mode)) return Refuse(output, "it is a folder");
    if (S_ISBLK(status.st_mode)) return Refuse(output, "it is a block device (a disk), which is never written");
    if (S_ISSOCK(status.st_mode)) return Refuse(output, "it is a socket");
    if (!S_ISREG(status.st_mode)) return Refuse(output, "it is not a file");
    // Files in /proc and /sys report themselves as regular, so only their file system tells them
    // apart.
    if (KernelFiles(output.target)) return Refuse(output, "it is a file of the kernel (in /proc or /sys), not one for output");
    output.kind = OutputKind::Regular;
    return output;
  }
  return Refuse(output, "too many levels of symbolic links");
}

std::string ReplaceProblem(const OutputTarget& output) {
  if (output.kind != OutputKind::Regular) return "";
  // A file that cannot be opened for reading skips the flag test, since a rename does not need
  // read permission. O_NONBLOCK keeps the open from waiting if a FIFO has taken the name.
  const int descriptor = open(output.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor >= 0) {
    int flags = 0;
    // File systems without these flags fail the call, and that counts as no obstacle.
    const bool known = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    close(descriptor);
    if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
      return "it is marked immutable or append-only (see lsattr), so it cannot be replaced";
    }
  }
  // In a sticky folder (such as /tmp) only the file's or the folder's owner may rename over it.
  struct stat file, folder;
  // With user 1000 running, a file of user 1001 in a sticky folder of user 0 is reported; owning
  // either one, or running as user 0, lifts the limit.
  if (stat(output.target.c_str(), &file) == 0 && stat(FolderOf(output.target).c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && geteuid() != 0 && file.st_uid != geteuid() && folder.st_uid != geteuid()) {
    return "it belongs to another user in a sticky folder, so it cannot be replaced";
  }
  return "";
}

bool PrepareFile(const std::string& path, PendingFile& file, std::string& error) {
  // Whatever file held is forgotten without being closed or removed, so an earlier output must be
  // committed or discarded first.
  file = PendingFile{};
  const OutputTarget output = ExamineOutput(path);
  file.finalPath = output.target;
  if (output.kind == OutputKind::Refused || output.kind == OutputKind::Unreachable) {
    error = "cannot write " + path + ": " + output.problem;
    return false;
  }
  if (output.kind == OutputKind::Stream) {
    // Our own descriptor, above standard error and closed on exec, whatever path named.
    file.descriptor = output.descriptor >= 0
                          ? fcntl(output.descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                          : open(output.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (file.descriptor < 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    // tempPath stays empty for a stream, which is how CommitFile and DiscardFile know to do no
    // more than close it.
    file.stream = true;
    return true;
  }
  file.tempPath = TemporaryPathFor(output.target);
  // O_EXCL makes the open fail on a name already taken, rather than write into a file or link
  // found there.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  // Held until the file is registered, so that an interruption in between removes it too.
  HoldInterrupts();
  file.descriptor = open(file.tempPath.c_str(), kCreate, 0644);
  // A temporary name left by a process of the same id, long gone: its file is ours to remove.
  if (file.descriptor < 0 && errno == EEXIST && unlink(file.tempPath.c_str()) == 0) {
    file.descriptor = open(file.tempPath.c_str(), kCreate, 0644);
  }
  // Kept for the message below, as the calls in between may change errno.
  const int failure = errno;
  if (file.descriptor >= 0) Register(file.tempPath);
  ReleaseInterrupts();
  if (file.descriptor < 0) {
    error = "cannot write " + path + ": " + std::strerror(failure);
    // Cleared so that a later DiscardFile does not unlink a file this call never created.
    file.tempPath.clear();
    return false;
  }
  return true;
}

bool CommitFile(PendingFile& file, std::string& error) {
  // close can report a write that failed late, so a temporary file with such an error is discarded
  // instead of renamed. For a stream the error is ignored. A writer that took the descriptor
  // leaves -1 here and must have finished writing already.
  if (file.descriptor >= 0 && close(file.descriptor) != 0 && !file.stream) {
    file.descriptor = -1;
    error = "writing " + file.finalPath + " failed: " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  file.descriptor = -1;
  if (file.tempPath.empty()) return true;
  // rename swaps the name in one step: a reader opening finalPath gets the old file or the
  // complete new one.
  if (std::rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0) {
    error = "cannot write " + file.finalPath + ": " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  // Only after the rename: an interruption between the two finds the temporary name already gone,
  // whereas the reverse order could leave the file behind.
  Unregister(file.tempPath);
  file.tempPath.clear();
  return true;
}

// Calling it again, or after CommitFile, does nothing, because both leave descriptor at -1 and
// tempPath empty.
void DiscardFile(PendingFile& file) {
  if (file.descriptor >= 0) close(file.descriptor);
  file.descriptor = -1;
  if (!file.tempPath.empty()) {
    unlink(file.tempPath.c_str());
    Unregister(file.tempPath);
  }
  file.tempPath.clear();
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

void CloseDescriptor(int descriptor) { close(descriptor); }

// Follows links, so one that leads nowhere is reported with a problem, though PathPresent counts
// it as present.
PathStatus InspectPath(const std::string& path) {
  PathStatus result;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    result.problem = std::strerror(errno);
    return result;
  }
  result.exists = true;
  result.folder = S_ISDIR(status.st_mode);
  result.regular = S_ISREG(status.st_mode);
  result.size = static_cast<int64_t>(status.st_size);
  result.device = status.st_dev;
  result.inode = status.st_ino;
  return result;
}

bool PathPresent(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 || stat(path.c_str(), &status) == 0;
}

bool ReadableFile(const std::string& path, std::string& reason) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  // Checked before the open, which could have side effects on a device or FIFO.
  if (!S_ISREG(status.st_mode)) {
    reason = "it is not a file";
    return false;
  }
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return false;
  }
  close(descriptor);
  return true;
}

// A folder that cannot be opened gives an empty list, just like an empty one. Names come in the
// order readdir returns them, unsorted.
std::vector<std::string> FolderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return names;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(entries);
  return names;
}

// Makes the last component only: a missing parent fails, and so does a path that already exists.
bool MakeFolder(const std::string& path, std::string& reason) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

void RemoveEmptyFolder(const std::string& path) { rmdir(path.c_str()); }

bool ProbeNewFile(const std::string& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  // Only a file created here is removed; one that was already there is neither opened nor touched.
  if (descriptor >= 0) {
    close(descriptor);
    unlink(path.c_str());
  }
  return true;
}
