#include "host/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "host/HostError.h"

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char kHiddenPrefix[] = ".aaxhost-";

// The hidden files a signal handler removes: only those of a folder that takes no unnamed file (a
// commit's hidden links are made and renamed with signals held).
constexpr int kMaxNamedFiles = 8;
char gNamedFiles[kMaxNamedFiles][PATH_MAX];
std::atomic<bool> gNamedFileUsed[kMaxNamedFiles];

// While a commit runs, a signal is only noted, whichever thread it reaches, and acted on once the
// commit is over.
std::atomic<bool> gCommitting{false};
std::atomic<int> gDeferred{0};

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

// Async-signal-safe calls only: from the handler, or once a commit that held the signal is over.
void EndBySignal(int signal) {
  for (int i = 0; i < kMaxNamedFiles; ++i)
    if (gNamedFileUsed[i].load()) unlink(gNamedFiles[i]);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // In the handler the signal is blocked: raised again, it ends the process once the handler returns.
  raise(signal);
}

// Any thread, as the signal arrives.
void OnInterruption(int signal) {
  if (gCommitting.load()) {
    gDeferred.store(signal);
    return;
  }
  EndBySignal(signal);
}

std::string Reason() {
  return std::strerror(errno);
}

// A hidden name in the folder, short whatever the target's name, unique to this process.
std::string HiddenName(const std::filesystem::path& folder, int attempt) {
  return (folder / (kHiddenPrefix + std::to_string(getpid()) + "-" + std::to_string(attempt))).string();
}

// The process a hidden name belongs to: the name must be exactly ".aaxhost-PID-N".
std::optional<pid_t> HiddenNameProcess(std::string_view name) {
  if (!name.starts_with(kHiddenPrefix)) return std::nullopt;
  name.remove_prefix(std::size(kHiddenPrefix) - 1);
  const size_t dash = name.find('-');
  auto digits = [](std::string_view part) {
    return !part.empty() && part.size() < 10 &&
           part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string_view::npos || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
    return std::nullopt;
  return pid_t(std::stol(std::string(name.substr(0, dash))));
}

// The hidden files that killed runs (SIGKILL, which nothing catches) left in a folder. A file is taken
// for one only by its name, while its process is gone and nothing holds the lock every run keeps on its
// files (which also covers a run of another machine or container that shares the folder).
void RemoveLeftHiddenFiles(const std::filesystem::path& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    const std::optional<pid_t> process = HiddenNameProcess(entry->d_name);
    if (!process || *process == getpid() || kill(*process, 0) == 0 || errno != ESRCH) continue;
    const int file =
        openat(dirfd(directory), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && flock(file, LOCK_SH | LOCK_NB) == 0)
      unlinkat(dirfd(directory), entry->d_name, 0);
    close(file);
  }
  closedir(directory);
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

std::filesystem::path FolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? "." : folder;
}

// Signals held for a commit, so that its outputs go in place together.
class HeldInterruptions {
 public:
  HeldInterruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kInterruptions) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    gCommitting.store(true);
  }
  ~HeldInterruptions() {
    gCommitting.store(false);
    // One that reached this thread is delivered here; one that reached another was noted.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (const int signal = gDeferred.exchange(0); signal != 0) EndBySignal(signal);
  }
  HeldInterruptions(const HeldInterruptions&) = delete;
  HeldInterruptions& operator=(const HeldInterruptions&) = delete;

  // Whether one has arrived since the commit began.
  static bool Arrived() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal : kInterruptions)
      if (sigismember(&pending, signal) == 1) return true;
    return gDeferred.load() != 0;
  }

 private:
  sigset_t previous;
};

// Bytes from one descriptor to another, from the start.
bool CopyFile(int from, int to, off_t size) {
  std::vector<char> buffer(size_t(1) << 20);
  for (off_t done = 0; done < size;) {
    const ssize_t got = pread(from, buffer.data(), std::min<off_t>(off_t(buffer.size()), size - done), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = pwrite(to, buffer.data() + put, size_t(got - put), done + put);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      put += wrote;
    }
    done += got;
  }
  return true;
}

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
    // Renamed over, a file with other names would be split from them.
    overwrite = status.st_nlink > 1;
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
  if (exists) {
    // As cp refuses it: an existing file that cannot be opened for writing (opened, not truncated).
    const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) throw HostError("cannot write " + path + ": " + Reason());
    close(probe);
    // A new file would not carry them.
    if (listxattr(target.c_str(), nullptr, 0) > 0) overwrite = true;
  }
  const std::filesystem::path folder = FolderOf(target);
  RemoveLeftHiddenFiles(folder);
  if (const int error = OpenTemporary(folder); error != 0) {
    // A folder the user may not write still lets an existing file be written over, as cp does; the
    // finished result waits in the temporary folder.
    if (!exists || (error != EACCES && error != EPERM && error != EROFS)) {
      errno = error;
      throw HostError("cannot write " + path + ": " + Reason());
    }
    overwrite = true;
    const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
    RemoveLeftHiddenFiles(elsewhere);
    if (const int other = OpenTemporary(elsewhere); other != 0) {
      errno = other;
      throw HostError("cannot write " + path + ": no folder for its result: " + Reason());
    }
  }
  // Only root may give a file away: another user's file is written over, keeping its owner.
  if (exists && !overwrite && fchown(descriptor, owner, group) != 0) {
    if (errno != EPERM) throw HostError("cannot write " + path + ": " + Reason());
    overwrite = true;
  }
  // Written over in place, the result never needs a name.
  if (overwrite && !namedTemporary.empty()) {
    unlink(namedTemporary.c_str());
    UnregisterNamedFile(namedTemporary);
    namedTemporary.clear();
  }
}

int OutputFile::OpenTemporary(const std::string& folder) {
  descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  // A folder without unnamed files: a hidden one, removed on failure and on an interruption.
  for (int attempt = 0; descriptor < 0; ++attempt) {
    namedTemporary = HiddenName(folder, attempt);
    descriptor = open(namedTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
      namedTemporary.clear();
      return errno;
    }
  }
  // Held for as long as the process lives: a later run takes a hidden file nobody holds for a left one.
  flock(descriptor, LOCK_EX | LOCK_NB);
  if (!namedTemporary.empty() && RegisterNamedFile(namedTemporary) < 0) {
    unlink(namedTemporary.c_str());
    throw HostError("cannot write " + path + ": too many outputs");
  }
  return 0;
}

OutputFile::~OutputFile() {
  Unstage();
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

void OutputFile::Stage() {
  if (stream) return;
  if (overwrite) {
    // Not waiting, should something else (a FIFO) have taken its place during the run.
    inPlace = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat result {
    }, now{};
    if (inPlace < 0 || fstat(descriptor, &result) != 0 || fstat(inPlace, &now) != 0)
      throw HostError("cannot write " + path + ": " + Reason());
    if (!S_ISREG(now.st_mode)) throw HostError("cannot write " + path + ": it is no longer a file");
    // The room it needs taken before a byte of it changes, where the file system can: a full disk
    // refuses the run with the file as it was.
    if (result.st_size > 0 && fallocate(inPlace, FALLOC_FL_KEEP_SIZE, 0, result.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
      throw HostError("cannot write " + path + ": " + Reason());
    return;
  }
  // The mode after the owner, which may have cleared the set-id bits.
  if (existed && fchmod(descriptor, mode & 07777) != 0)
    throw HostError("cannot write " + path + ": " + Reason());
  if (!namedTemporary.empty()) {
    staged = namedTemporary;
    return;
  }
  const std::filesystem::path folder = FolderOf(target);
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  for (int attempt = 0;; ++attempt) {
    const std::string linked = HiddenName(folder, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(descriptor, "", AT_FDCWD, linked.c_str(), AT_EMPTY_PATH) == 0)) {
      staged = linked;
      return;
    }
    if (errno != EEXIST || attempt == 100) throw HostError("cannot write " + path + ": " + Reason());
  }
}

void OutputFile::WriteInPlace() {
  if (inPlace < 0) return;
  const off_t size = lseek(descriptor, 0, SEEK_END);
  const bool written = size >= 0 && CopyFile(descriptor, inPlace, size) && ftruncate(inPlace, size) == 0;
  const std::string reason = Reason();
  const int closing = inPlace;
  inPlace = -1;
  if (!written || close(closing) != 0) throw HostError("cannot write " + path + ": " + reason);
  committed = true;
}

void OutputFile::Rename() {
  if (staged.empty()) return;
  if (std::rename(staged.c_str(), target.c_str()) != 0)
    throw HostError("cannot write " + path + ": " + Reason());
  if (staged == namedTemporary) {
    UnregisterNamedFile(namedTemporary);
    namedTemporary.clear();
  }
  staged.clear();
  committed = true;
}

void OutputFile::Unstage() {
  if (!staged.empty() && staged != namedTemporary) unlink(staged.c_str());
  staged.clear();
  if (inPlace >= 0) close(inPlace);
  inPlace = -1;
}

void CommitOutputs(std::initializer_list<OutputFile*> outputs) {
  std::vector<OutputFile*> files;
  for (OutputFile* output : outputs)
    if (output != nullptr && !output->stream && !output->committed) files.push_back(output);
  const HeldInterruptions held;
  auto unstage = [&files] {
    for (OutputFile* file : files) file->Unstage();
  };
  try {
    for (OutputFile* file : files) file->Stage();
    // Nothing in place yet: the signal ends the run with every file as it was.
    if (HeldInterruptions::Arrived()) {
      unstage();
      return;
    }
    for (OutputFile* file : files) file->WriteInPlace();
    for (OutputFile* file : files) file->Rename();
  } catch (...) {
    unstage();
    throw;
  }
  for (OutputFile* file : outputs)
    if (file != nullptr) file->committed = true;
}

void WriteOutputFile(const std::string& path, const void* data, size_t size) {
  OutputFile file(path);
  file.WriteAll(data, size);
  CommitOutputs({&file});
}

void RemovePendingFilesOnSignals() {
  for (int signal : kInterruptions) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as nohup leaves SIGHUP
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (int other : kInterruptions) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}
