/*
 * Gives an output file a hidden temporary name beside its final path, takes writes into it and
 * renames it onto the final path on Commit. The destructor removes the temporary unless that
 * rename succeeded, so a run that throws between construction and Commit leaves the final path
 * untouched. WriteFileAtomically is the whole sequence for one buffer: construct, WriteAll,
 * Commit.
 */
#include "host/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"

namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

PendingFile::PendingFile(std::string path) : finalPath(std::move(path)) {
  const std::filesystem::path target(finalPath);
  // A path ending in a slash, such as "out/", has an empty file name and is refused here.
  if (target.filename().empty()) throw HostError("cannot write " + finalPath + ": not a file name");
  // Hidden, and unique to this process, so that concurrent runs writing beside each other never meet.
  const std::string stem = (target.parent_path() / ("." + target.filename().string())).string();
  // O_EXCL makes an existing name fail with EEXIST, and the next suffix is tried. After 101 names,
  // or on any other error, it throws.
  for (int attempt = 0; descriptor < 0; ++attempt) {
    temporaryPath = stem + ".aaxhost-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    descriptor = open(temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && (errno != EEXIST || attempt == 100))
      throw HostError(SystemError("cannot write", finalPath));
  }
}

PendingFile::~PendingFile() {
  if (descriptor >= 0) close(descriptor);
  if (!committed) unlink(temporaryPath.c_str());
}

void PendingFile::WriteAll(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    // A write of zero bytes is taken as a failure, so the loop cannot spin without progress.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw HostError(SystemError("cannot write", finalPath));
    bytes += written;
    size -= size_t(written);
  }
}

void PendingFile::Commit() {
  const int closing = descriptor;
  // The descriptor is cleared before closing, so the destructor never closes it twice, even when
  // close fails.
  descriptor = -1;
  if (close(closing) != 0) throw HostError(SystemError("cannot write", finalPath));
  if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
    throw HostError(SystemError("cannot write", finalPath));
  // This is set only after a successful rename; on a failure above, the destructor still unlinks
  // the temporary.
  committed = true;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  PendingFile file(path);
  file.WriteAll(data, size);
  file.Commit();
}
