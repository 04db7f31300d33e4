#include "host/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The hidden files a signal handler removes: only those of a folder that takes no unnamed file, and the
// moment of a commit, when the linked name is about to be renamed (signals are held then).
constexpr int kMaxNamedFiles = 8;
char gNamedFiles[kMaxNamedFiles][PATH_MAX];
std::atomic<bool> gNamedFileUsed[kMaxNamedFiles];

int RegisterNamedFile(const std::string& name) {
  for (int i = 0; i < kMaxNamedFiles; ++i) {
    if (gNamedFileUsed[i].load()) continue;
    std::snprintf(gNamedFiles[i], PATH_MAX, "%s", name.c_str());
    gNamedFileUsed[i].store(true);
    return i;
  }
  return -1;
}

void UnregisterNamedFile(const std::string& name) {
  for (int i = 0; i < kMaxNamedFiles; ++i)
    if (gNamedFileUsed[i].load() && name == gNamedFiles[i]) gNamedFileUsed[i].store(false);
}

// Any thread, as the signal arrives: async-signal-safe calls only.
void OnInterruption(int signal) {
  for (int i = 0; i < kMaxNamedFiles; ++i)
    if (gNamedFileUsed[i].load()) unlink(gNamedFiles[i]);
  // The handler was reset on entry; the signal raised again ends the process once the handler returns.
  raise(signal);
}

std::string Reason() {
  return std::strerror(errno);
}

// A hidden name in the folder, short whatever the target's name, unique to this process.
std::string HiddenName(const std::filesystem::path& folder, int attempt) {
  return (folder / (".aaxhost-" + std::to_string(getpid()) + "-" + std::to_string(attempt))).string();
}

// Where a path that does not exist would be written: a dangling symbolic link leads to its target.
std::string TargetOfMissing(std::filesystem::path path) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) break;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path.string();
}

// Signals held while a commit links its file in, so that no name is left half-way.
class HeldInterruptions {
 public:
  HeldInterruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kInterruptions) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
  }
  ~HeldInterruptions() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

 private:
  sigset_t previous;
};

}  // namespace

OutputFile::OutputFile(std::string outputPath) : path(std::move(outputPath)) {
  if (path == "-") {
    descriptor = STDOUT_FILENO;
    stream = true;
    ownsDescriptor = false;
    return;
  }
  if (path.empty() || path.back() == '/') throw HostError("cannot write " + path + ": not a file name");
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) throw HostError("cannot write " + path + ": " + Reason());
    PrepareRegular(TargetOfMissing(path), false);
    return;
  }
  if (S_ISDIR(status.st_mode)) throw HostError("cannot write " + path + ": it is a folder");
  if (S_ISBLK(status.st_mode)) throw HostError("cannot write " + path + ": it is a block device");
  if (S_ISREG(status.st_mode)) {
    existed = true;
    mode = status.st_mode;
    owner = status.st_uid;
    group = status.st_gid;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) throw HostError("cannot write " + path + ": " + error.message());
    PrepareRegular(resolved.string(), true);
    return;
  }
  // A FIFO or a character device: written as it is, in order. Opening a FIFO waits for its reader.
  descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw HostError("cannot write " + path + ": " + Reason());
  stream = true;
}

void OutputFile::PrepareRegular(const std::string& targetPath, bool exists) {
  target = targetPath;
  // As cp refuses it: an existing file that cannot be opened for writing (opened, not truncated).
  if (exists) {
    const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) throw HostError("cannot write " + path + ": " + Reason());
    close(probe);
  }
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    throw HostError("cannot write " + path + ": " + Reason());
  // A folder without unnamed files: a hidden one, removed on failure and on an interruption.
  for (int attempt = 0; descriptor < 0; ++attempt) {
    namedTemporary = HiddenName(folder, attempt);
    descriptor = open(namedTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
      namedTemporary.clear();
      throw HostError("cannot write " + path + ": " + Reason());
    }
  }
  if (RegisterNamedFile(namedTemporary) < 0) {
    unlink(namedTemporary.c_str());
    throw HostError("cannot write " + path + ": too many outputs");
  }
}

OutputFile::~OutputFile() {
  if (descriptor >= 0 && ownsDescriptor) close(descriptor);
  if (!namedTemporary.empty() && !committed) {
    unlink(namedTemporary.c_str());
    UnregisterNamedFile(namedTemporary);
  }
}

std::string OutputFile::OpenablePath() const {
  return namedTemporary.empty() ? "/proc/self/fd/" + std::to_string(descriptor) : namedTemporary;
}

void OutputFile::WriteAll(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      throw HostError("cannot write " + path + ": " + (written < 0 ? Reason() : "nothing written"));
    bytes += written;
    size -= size_t(written);
  }
}

void OutputFile::Commit() {
  if (committed) return;
  if (stream) {
    committed = true;
    return;
  }
  if (existed) {
    // The owner first: changing it may clear the set-id bits that the mode then restores. Only root may
    // give a file away; anyone else's output becomes theirs, as a save from an editor does.
    if (fchown(descriptor, owner, group) != 0 && errno != EPERM)
      throw HostError("cannot write " + path + ": " + Reason());
    if (fchmod(descriptor, mode & 07777) != 0) throw HostError("cannot write " + path + ": " + Reason());
  }
  LinkIn();
  committed = true;
  const int closing = descriptor;
  descriptor = -1;
  if (close(closing) != 0) throw HostError("cannot write " + path + ": " + Reason());
}

void OutputFile::LinkIn() {
  const HeldInterruptions held;
  std::string linked = namedTemporary;
  if (linked.empty()) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0;; ++attempt) {
      linked = HiddenName(folder.empty() ? "." : folder, attempt);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno == ENOENT && linkat(descriptor, "", AT_FDCWD, linked.c_str(), AT_EMPTY_PATH) == 0) break;
      if (errno != EEXIST || attempt == 100) throw HostError("cannot write " + path + ": " + Reason());
    }
    RegisterNamedFile(linked);
  }
  const bool renamed = std::rename(linked.c_str(), target.c_str()) == 0;
  const std::string reason = renamed ? "" : Reason();
  if (!renamed) unlink(linked.c_str());
  UnregisterNamedFile(linked);
  if (!renamed) throw HostError("cannot write " + path + ": " + reason);
}

void WriteOutputFile(const std::string& path, const void* data, size_t size) {
  OutputFile file(path);
  file.WriteAll(data, size);
  file.Commit();
}

void RemovePendingFilesOnSignals() {
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as nohup leaves SIGHUP
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int other : kInterruptions) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}
