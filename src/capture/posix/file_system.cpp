/*
 * Puts the program's file work on plain POSIX calls. Some checks follow a link to what it names
 * (stat), others look at the link itself (lstat), and which one is used decides whose owner,
 * device and inode are seen. Paths that name one of this process's own descriptors are recognised
 * first, then duplicated rather than opened again. Failures come back as text taken from errno, so
 * it has to be read before another call can change it. Nothing is kept between calls.
 */
#include "capture/file_system.h"

// The file system on POSIX systems (Linux): stat, descriptors, rename(2), and the kernel's
// file flags.

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
// The WebAssembly build, run by Node on the host's files, sees neither the kernel's file
// flags nor its file systems' kinds.
#ifndef __EMSCRIPTEN__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "capture/output_file.h"  // FolderOf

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

PathNode LookAtPath(const std::string& path) {
  PathNode node;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    // Only ENOENT counts as absent. A folder that may not be searched (EACCES) leaves absent
    // false, with the reason in problem.
    node.absent = errno == ENOENT;
    node.problem = std::strerror(errno);
    return node;
  }
  node.device = status.st_dev;
  node.inode = status.st_ino;
  if (S_ISLNK(status.st_mode)) {
    node.type = NodeType::Link;
    // One byte more than the target needs: a five-byte target gets a buffer of six, and readlink
    // returning 5 proves that it fitted. Links under /proc report size 0, hence PATH_MAX for them.
    std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    // A full buffer may mean a target cut short, so the node stays a Link without a linkTarget.
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return node;
    link.resize(static_cast<size_t>(length));
    // A relative target counts from the link's own folder: /tmp/a.mp4 pointing to b.mp4 gives
    // /tmp/b.mp4. Only one step is taken; the target may be a link again.
    node.linkTarget = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  } else if (S_ISREG(status.st_mode)) {
    node.type = NodeType::Regular;
  } else if (S_ISDIR(status.st_mode)) {
    node.type = NodeType::Folder;
  } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
    node.type = NodeType::Stream;
  } else if (S_ISBLK(status.st_mode)) {
    node.type = NodeType::BlockDevice;
  } else if (S_ISSOCK(status.st_mode)) {
    node.type = NodeType::Socket;
  } else {
    node.type = NodeType::Other;
  }
  return node;
}

// A link whose target is gone still counts as present, since lstat sees the link itself.
bool PathPresent(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 || stat(path.c_str(), &status) == 0;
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
  // Nine digits at most keep the number below INT_MAX, so stoi cannot throw. Empty means that no
  // prefix matched, and "3/x" fails the digit test.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(number);
}

StreamName NamedStream(const std::string& path, PathNode& node, int& descriptor, std::string& problem) {
  descriptor = DescriptorPath(path);
  if (descriptor < 0) return StreamName::None;
  const int flags = fcntl(descriptor, F_GETFL);
  struct stat status;
  if (flags < 0 || fstat(descriptor, &status) != 0) {
    problem = "descriptor " + std::to_string(descriptor) + " is not open";
    return StreamName::Refused;
  }
  // The access mode is a field, not a set of bits: O_RDONLY is 0 on Linux, so it can only be found
  // by masking and comparing. O_RDWR passes.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    problem = "descriptor " + std::to_string(descriptor) + " is open for reading only";
    return StreamName::Refused;
  }
  // Stream even when a regular file is behind the descriptor; device and inode still tell which
  // file that is.
  node.type = NodeType::Stream;
  node.device = status.st_dev;
  node.inode = status.st_ino;
  return StreamName::Stream;
}

// With /tmp owned by root and this process running as user 1000, a link of user 1001 gives true,
// while one of root or of user 1000 gives false. Both the sticky bit and write permission for
// others are needed.
bool UntrustedLink(const std::string& path) {
  struct stat link, folder;
  if (lstat(path.c_str(), &link) != 0 || stat(FolderOf(path).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

bool KernelFiles(const std::string& path) {
#ifdef __EMSCRIPTEN__
  (void)path;
  return false;
#else
  struct statfs system;
  return statfs(path.c_str(), &system) == 0 && (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
#endif
}

std::string NameAsCompared(const std::string& name) { return name; }

#ifdef __EMSCRIPTEN__
constexpr int kUnchangeableFlags = 0;  // No such flags seen
static int FileFlags(const std::string&) { return 0; }
#else
constexpr int kUnchangeableFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;  // What keeps a file or a name in place

// The kernel's file flags (see lsattr) of what path names; 0 when they cannot be read.
static int FileFlags(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  int flags = 0;
  if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  if (descriptor >= 0) close(descriptor);
  return flags;
}
#endif

// Empty when nothing here stands in the way, which includes a path that does not exist yet: its
// flags read as 0 and its stat fails.
std::string SystemReplaceProblem(const std::string& path) {
  // An append-only folder takes the temporary file but never lets go of its name: the
  // finished file could not be renamed into place.
  if ((FileFlags(FolderOf(path)) & kUnchangeableFlags) != 0) {
    return "its folder is marked immutable or append-only (see lsattr), so no file can be put in place there";
  }
  if ((FileFlags(path) & kUnchangeableFlags) != 0) {
    return "it is marked immutable or append-only (see lsattr), so it cannot be replaced";
  }
  // In a sticky folder (such as /tmp) only the file's or the folder's owner may rename over it.
  struct stat file, folder;
  if (stat(path.c_str(), &file) == 0 && stat(FolderOf(path).c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && geteuid() != 0 && file.st_uid != geteuid() && folder.st_uid != geteuid()) {
    return "it belongs to another user in a sticky folder, so it cannot be replaced";
  }
  return "";
}

bool OpenableForReading(const std::string& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return FailedWithErrno(reason);
  close(descriptor);
  return true;
}

// A file that ends early is no failure: 16 bytes asked at offset 12 of a 20-byte file give true
// and 8 bytes. Callers must check the length they got, as the MP4 walk does.
bool ReadFileBytes(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return FailedWithErrno(reason);
  bytes.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    // pread may return less than asked, so each round continues at offset + done.
    const ssize_t got = pread(descriptor, &bytes[done], size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before close, which may change errno.
      reason = std::strerror(errno);
      close(descriptor);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  close(descriptor);
  bytes.resize(done);
  return true;
}

CreateResult CreateExclusive(const std::string& path, int& descriptor, std::string& reason) {
  // O_EXCL makes the creation fail when the name is taken, even by a dangling link, so no existing
  // file is opened or emptied.
  descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor >= 0) return CreateResult::Created;
  reason = std::strerror(errno);
  return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
}

void KeepMode(int descriptor, const std::string& replaced) {
  struct stat status;
  // The mask drops the set-user-id, set-group-id and sticky bits. Unlike the mode given to open,
  // this one is not cut by the umask.
  if (stat(replaced.c_str(), &status) == 0) fchmod(descriptor, status.st_mode & 0777);
}

// Closing the duplicate leaves the named descriptor open. A path opened here must already exist,
// since O_CREAT is not given.
bool OpenStream(const std::string& path, int named, int& descriptor, std::string& reason) {
  // Our own descriptor, above standard error and closed on exec, whatever path named.
  descriptor = named >= 0 ? fcntl(named, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                          : open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  return descriptor >= 0 || FailedWithErrno(reason);
}

bool CloseFile(int descriptor, std::string& reason) {
  return close(descriptor) == 0 || FailedWithErrno(reason);
}

bool RenameOver(const std::string& from, const std::string& to, bool, std::string& reason) {
  return std::rename(from.c_str(), to.c_str()) == 0 || FailedWithErrno(reason);
}

void RemoveFile(const char* path) { unlink(path); }

void RemoveFolder(const char* path) { rmdir(path); }

bool MakeFolder(const std::string& path, std::string& reason) {
  return mkdir(path.c_str(), 0755) == 0 || FailedWithErrno(reason);
}

// A folder that cannot be opened gives the same empty list as an empty one. Names come in the
// order readdir gives, unsorted.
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

void CloseDescriptor(int descriptor) { close(descriptor); }

long CurrentProcessId() { return static_cast<long>(getpid()); }
