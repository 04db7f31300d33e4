// Faults a test preloads into aaxhost (LD_PRELOAD), each turned on by a variable of the run's
// environment:
//   KAVR_SHIM_SIGNAL_AFTER_RENAME=N  the process is sent signal N once its first rename is done, as a
//                                    signal arriving between the renames of a commit would be;
//   KAVR_SHIM_NO_UNNAMED_FILES=1     an open with O_TMPFILE fails, as on a filesystem without them;
//   KAVR_SHIM_TIME=T                 time() gives T, as a run at another second would see it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? -1 : std::atol(value);
}

std::atomic<bool> gSignalled{false};

bool RefusedAsUnnamed(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE || Setting("KAVR_SHIM_NO_UNNAMED_FILES") != 1) return false;
  errno = EOPNOTSUPP;
  return true;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  const int result = next(from, to);
  const long signal = Setting("KAVR_SHIM_SIGNAL_AFTER_RENAME");
  if (result == 0 && signal > 0 && !gSignalled.exchange(true)) kill(getpid(), int(signal));
  return result;
}

extern "C" int open(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return RefusedAsUnnamed(flags) ? -1 : next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return RefusedAsUnnamed(flags) ? -1 : next(path, flags, mode);
}

extern "C" time_t time(time_t* result) {
  static const auto next = Next<time_t (*)(time_t*)>("time");
  const long fixed = Setting("KAVR_SHIM_TIME");
  if (fixed < 0) return next(result);
  if (result != nullptr) *result = time_t(fixed);
  return time_t(fixed);
}
