#include "host/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/HostError.h"

std::vector<uint8_t> ReadStateFile(const std::string& path) {
  auto failure = [&path](const std::string& why) {
    return HostError("cannot read state file " + path + ": " + why);
  };
  // Not waiting: a FIFO without a writer would hold the open for ever.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) throw failure(std::strerror(errno));
  struct stat status {};
  const bool known = fstat(descriptor, &status) == 0;
  if (!known || S_ISDIR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISSOCK(status.st_mode)) {
    close(descriptor);
    throw failure(!known ? std::strerror(errno) : S_ISDIR(status.st_mode) ? "it is a folder" : "not a file");
  }
  // From here on a read may wait for what a writer sends; with no writer it ends at once.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  // A regular file's size is known; a stream's buffer grows as it gives more.
  const size_t limit = kMaxStateFileBytes + 1;
  std::vector<uint8_t> data(S_ISREG(status.st_mode) ? std::min(size_t(status.st_size) + 1, limit) : 4096);
  size_t done = 0;
  for (;;) {
    if (done == data.size()) {
      if (data.size() == limit) break;
      data.resize(std::min(data.size() * 2, limit));
    }
    const ssize_t got = read(descriptor, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(descriptor);
      throw failure(std::strerror(error));
    }
    if (got == 0) break;
    done += size_t(got);
  }
  close(descriptor);
  data.resize(done);
  return data;
}
