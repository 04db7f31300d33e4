#include "host/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/HostError.h"

namespace {

// A chunk is small; anything larger is not one.
constexpr off_t kMaxStateFileBytes = 1 << 24;

}  // namespace

std::vector<uint8_t> ReadStateFile(const std::string& path) {
  auto failure = [&path](const std::string& why) {
    return HostError("cannot read state file " + path + ": " + why);
  };
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw failure(std::strerror(errno));
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxStateFileBytes) {
    close(descriptor);
    throw failure(S_ISDIR(status.st_mode) ? "it is a folder" : "not a state chunk file");
  }
  std::vector<uint8_t> data(size_t(status.st_size));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t got = read(descriptor, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error = got < 0 ? errno : EIO;
      close(descriptor);
      throw failure(std::strerror(error));
    }
    done += size_t(got);
  }
  close(descriptor);
  return data;
}
