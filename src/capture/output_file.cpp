#include "capture/output_file.h"

// The rules of the outputs, on every system: what may be an output, when two paths name one
// file, temporary names, the registry of files in progress that an interruption empties,
// commit and discard. The system calls under them are in file_system.h.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include "capture/interrupts.h"

constexpr int kPendingSlots = 8;             // Temporary files that can be open at once: trace, video, one frame
constexpr size_t kPendingPathBytes = 12288;  // Longest temporary name remembered, in UTF-8 bytes
constexpr int kMaxLinks = 40;                // Links followed before a loop is assumed, as the kernel does
constexpr int kTemporaryAttempts = 16;       // Unique temporary names tried before giving up
constexpr uint32_t kUniqueRange = 100000000;  // Random part of a temporary name: eight digits
constexpr size_t kLongestName = 255;  // Longest file name in bytes (NAME_MAX; Windows counts UTF-16 units, never more)

// The temporary files in progress, and a folder made for this run's output, for
// RemovePendingFiles: fixed slots, since it runs inside a signal (or console) handler, which
// may neither allocate nor take a lock. A slot is used while its flag is set; it is filled
// with interrupts held (PrepareFile), so a handler never sees one half written.
static char PendingPaths[kPendingSlots][kPendingPathBytes];
static volatile sig_atomic_t PendingUsed[kPendingSlots];
static char PendingFolder[kPendingPathBytes];
static volatile sig_atomic_t PendingFolderUsed = 0;

static void Register(const std::string& path) {
  if (path.size() >= kPendingPathBytes) return;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) continue;
    std::memcpy(PendingPaths[slot], path.c_str(), path.size() + 1);
    PendingUsed[slot] = 1;
    return;
  }
}

static void Unregister(const std::string& path) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot] && path == PendingPaths[slot]) PendingUsed[slot] = 0;
  }
}

void RemovePendingFiles() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) RemoveFile(PendingPaths[slot]);
    PendingUsed[slot] = 0;
  }
  if (PendingFolderUsed) RemoveFolder(PendingFolder);
  PendingFolderUsed = 0;
}

void RegisterMadeFolder(const std::string& path) {
  PendingFolderUsed = 0;
  if (path.size() >= kPendingPathBytes) return;
  std::memcpy(PendingFolder, path.c_str(), path.size() + 1);
  PendingFolderUsed = 1;
}

bool FailedWithErrno(std::string& reason) {
  reason = std::strerror(errno);
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  const bool drive = kDriveLetters && path.size() >= 2 && path[1] == ':';
  // "C:name" is in drive C's current folder; "C:\name" and "\name" in a root.
  if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
  if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

bool SameOutput(const OutputTarget& a, const OutputTarget& b) {
  if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
  return a.folderInode != 0 && a.folderDevice == b.folderDevice && a.folderInode == b.folderInode && a.name == b.name;
}

// The longest start of text of at most bytes bytes that ends between UTF-8 characters.
static std::string Utf8Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// The temporary name of finalPath with tag after ".partial-".
static std::string TemporaryName(const std::string& finalPath, const std::string& tag) {
  const size_t slash = finalPath.find_last_of(kPathSeparators);
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // A name near the limit keeps its temporary name within it: the stem is cut first, then the
  // extension, never inside a UTF-8 character.
  const std::string marker = ".partial-" + tag;
  const size_t room = kLongestName - 1 - marker.size();
  const std::string kept = Utf8Prefix(stem, room > extension.size() ? room - extension.size() : 0);
  extension = Utf8Prefix(extension, room - kept.size());
  return folder + "." + kept + marker + extension;
}

std::string TemporaryPathFor(const std::string& finalPath) {
  return TemporaryName(finalPath, std::to_string(CurrentProcessId()));
}

// A temporary name of finalPath that no other capture is likely to pick: the process id
// says whose it is, and a random part keeps apart two processes of one id (in two PID
// namespaces, or one long gone that left its file).
std::string UniqueTemporaryPathFor(const std::string& finalPath, uint32_t unique) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(unique % kUniqueRange));
  return TemporaryName(finalPath, std::to_string(CurrentProcessId()) + digits);
}

static uint32_t (*uniquePartSource)() = nullptr;  // Set by tests; the system's randomness otherwise

void SetUniquePartSource(uint32_t (*source)()) { uniquePartSource = source; }

static uint32_t UniquePart() {
  if (uniquePartSource != nullptr) return uniquePartSource();
  static std::random_device source;
  return static_cast<uint32_t>(source());
}

// Records the identity of target and of its folder; node is what is at target.
static void Identify(OutputTarget& output, const PathNode& node) {
  const size_t slash = output.target.find_last_of(kPathSeparators);
  output.name = NameAsCompared(slash == std::string::npos ? output.target : output.target.substr(slash + 1));
  const PathStatus folder = InspectPath(FolderOf(output.target));
  if (folder.exists) {
    output.folderDevice = folder.device;
    output.folderInode = folder.inode;
  }
  output.exists = node.type != NodeType::Missing;
  if (output.exists) {
    output.device = node.device;
    output.inode = node.inode;
  }
}

static OutputTarget Refuse(OutputTarget output, const std::string& why) {
  output.kind = OutputKind::Refused;
  output.problem = why;
  return output;
}

OutputTarget ExamineOutput(const std::string& path, bool followLinks) {
  OutputTarget output;
  output.path = path;
  output.target = path;
  if (path.empty() || std::strchr(kPathSeparators, path.back()) != nullptr) return Refuse(output, "it names a folder");
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    PathNode named;
    std::string problem;
    switch (NamedStream(output.target, named, output.descriptor, problem)) {
      case StreamName::None:
        break;
      case StreamName::Refused:
        output.descriptor = -1;
        return Refuse(output, problem);
      case StreamName::Stream:
        output.kind = OutputKind::Stream;
        Identify(output, named);
        return output;
    }
    const PathNode node = LookAtPath(output.target);
    if (node.type == NodeType::Missing) {
      const std::string folderPath = FolderOf(output.target);
      if (node.absent && InspectPath(folderPath).folder) {
        if (KernelFiles(folderPath)) return Refuse(output, "its folder " + folderPath + " belongs to the kernel");
        output.kind = OutputKind::New;
        Identify(output, node);
        return output;
      }
      output.kind = OutputKind::Unreachable;
      output.problem = node.absent ? "its folder " + folderPath + " does not exist" : node.problem;
      return output;
    }
    if (node.type == NodeType::Link && !followLinks) {
      // The link itself is what is replaced.
      Identify(output, node);
      output.kind = OutputKind::Regular;
      return output;
    }
    if (node.type == NodeType::Link) {
      if (node.linkTarget.empty()) return Refuse(output, "its link cannot be read");
      // It could lead anywhere the caller may write: another user's file, or one to be made.
      if (UntrustedLink(output.target)) {
        return Refuse(output, "it is a link that another user made in a shared sticky folder, which is never followed");
      }
      output.target = node.linkTarget;
      continue;
    }
    Identify(output, node);
    switch (node.type) {
      case NodeType::Stream:
        output.kind = OutputKind::Stream;
        return output;
      case NodeType::Folder:
        return Refuse(output, "it is a folder");
      case NodeType::BlockDevice:
        return Refuse(output, "it is a block device (a disk), which is never written");
      case NodeType::Socket:
        return Refuse(output, "it is a socket");
      case NodeType::Regular:
        break;
      default:
        return Refuse(output, "it is not a file");
    }
    if (KernelFiles(output.target)) return Refuse(output, "it is a file of the kernel (in /proc or /sys), not one for output");
    output.kind = OutputKind::Regular;
    return output;
  }
  return Refuse(output, "too many levels of symbolic links");
}

std::string ReplaceProblem(const OutputTarget& output) {
  const bool renamed = output.kind == OutputKind::Regular || output.kind == OutputKind::New;
  return renamed ? SystemReplaceProblem(output.target) : "";
}

bool PrepareFile(const std::string& path, PendingFile& file, std::string& error, bool followLinks) {
  file = PendingFile{};
  const OutputTarget output = ExamineOutput(path, followLinks);
  file.finalPath = output.target;
  if (output.kind == OutputKind::Refused || output.kind == OutputKind::Unreachable) {
    error = "cannot write " + path + ": " + output.problem;
    return false;
  }
  std::string reason;
  if (output.kind == OutputKind::Stream) {
    if (!OpenStream(output.target, output.descriptor, file.descriptor, reason)) {
      error = "cannot write " + path + ": " + reason;
      return false;
    }
    file.stream = true;
    return true;
  }
  file.replaces = output.kind == OutputKind::Regular;
  // A file already at a temporary name is someone else's, never removed: another name is tried.
  CreateResult created = CreateResult::Exists;
  for (int attempt = 0; attempt < kTemporaryAttempts && created == CreateResult::Exists; ++attempt) {
    file.tempPath = UniqueTemporaryPathFor(output.target, UniquePart());
    // Made and registered at once, so that an interruption in between cannot miss it.
    HoldInterrupts();
    created = CreateExclusive(file.tempPath, file.descriptor, reason);
    if (created == CreateResult::Created) Register(file.tempPath);
    ReleaseInterrupts();
  }
  // Replacing a file keeps who may read it (-y must not open a private file to everyone).
  if (created == CreateResult::Created && file.replaces) KeepMode(file.descriptor, output.target);
  if (created != CreateResult::Created) {
    error = "cannot write " + path + ": " + reason;
    file.tempPath.clear();
    return false;
  }
  return true;
}

bool CommitFile(PendingFile& file, std::string& error) {
  std::string reason;
  if (file.descriptor >= 0 && !CloseFile(file.descriptor, reason) && !file.stream) {
    file.descriptor = -1;
    error = "writing " + file.finalPath + " failed: " + reason;
    DiscardFile(file);
    return false;
  }
  file.descriptor = -1;
  if (file.tempPath.empty()) return true;
  // Only a file that was there at the start is replaced where the system lets us choose:
  // one that appeared since stays.
  if (!RenameOver(file.tempPath, file.finalPath, file.replaces, reason)) {
    error = "cannot write " + file.finalPath + ": " + reason;
    DiscardFile(file);
    return false;
  }
  Unregister(file.tempPath);
  file.tempPath.clear();
  return true;
}

void DiscardFile(PendingFile& file) {
  if (file.descriptor >= 0) CloseDescriptor(file.descriptor);
  file.descriptor = -1;
  if (!file.tempPath.empty()) {
    RemoveFile(file.tempPath.c_str());
    Unregister(file.tempPath);
  }
  file.tempPath.clear();
}

bool ReadableFile(const std::string& path, std::string& reason) {
  const PathStatus status = InspectPath(path);
  if (!status.exists) {
    reason = status.problem;
    return false;
  }
  if (!status.regular) {
    reason = "it is not a file";
    return false;
  }
  return OpenableForReading(path, reason);
}

void RemoveEmptyFolder(const std::string& path) { RemoveFolder(path.c_str()); }

bool ProbeNewFile(const std::string& path, std::string& reason) {
  int descriptor = -1;
  switch (CreateExclusive(path, descriptor, reason)) {
    case CreateResult::Exists:
      return true;
    case CreateResult::Failed:
      return false;
    case CreateResult::Created:
      CloseDescriptor(descriptor);
      RemoveFile(path.c_str());
      return true;
  }
  return false;
}
