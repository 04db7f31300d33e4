#include "host/Module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "host/HostError.h"

namespace {

// The module's export of that name, converted to the type the host calls it as.
template <typename Proc>
void LookUp(void* handle, const std::string& path, const char* name, Proc& proc) {
  proc = reinterpret_cast<Proc>(dlsym(handle, name));
  if (proc == nullptr) throw HostError(path + " is not a plug-in module: it has no entry point " + name);
}

std::string ResultText(AAX_Result result) {
  return "result " + std::to_string(result);
}

// The machine this host runs on, as its own executable's header names it.
uint16_t OwnMachine() {
  Elf64_Ehdr header{};
  const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (self >= 0) {
    if (pread(self, &header, sizeof header, 0) != ssize_t(sizeof header)) header.e_machine = EM_NONE;
    close(self);
  }
  return header.e_machine;
}

// The file's descriptor for as long as the checks read it.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~OpenFile() {
    if (descriptor >= 0) close(descriptor);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Descriptor() const { return descriptor; }
  // The whole `length` bytes at `offset`, or false.
  bool ReadAt(void* data, size_t length, uint64_t offset) const {
    return offset <= uint64_t(std::numeric_limits<off_t>::max()) &&
           pread(descriptor, data, length, off_t(offset)) == ssize_t(length);
  }

 private:
  const int descriptor;
};

// What the loader would map, checked before it does: a file cut short would be mapped past its end, and
// the first touch of a missing page ends the process. Every part the headers place (the program headers,
// each segment, the section headers) must lie inside the file; a crafted header can make offset + length
// wrap, which is checked before the sum is taken. Throws HostError naming what is wrong.
void CheckModuleFile(const std::string& path) {
  auto failure = [&path](const std::string& why) {
    return HostError("cannot load module " + path + ": " + why);
  };
  const OpenFile file(path);
  if (file.Descriptor() < 0) throw failure(std::strerror(errno));
  struct stat status {};
  if (fstat(file.Descriptor(), &status) != 0) throw failure(std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    throw failure(S_ISDIR(status.st_mode) ? "it is a folder" : "not a regular file");
  Elf64_Ehdr header{};
  if (!file.ReadAt(&header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    throw failure("not a shared object");
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_type != ET_DYN || header.e_machine != OwnMachine())
    throw failure("not a shared object for this machine");

  const uint64_t size = uint64_t(status.st_size);
  const auto inside = [&](const std::string& part, uint64_t offset, uint64_t length) {
    uint64_t end = 0;
    if (__builtin_add_overflow(offset, length, &end))
      throw failure("its headers are broken: " + part + " (" + std::to_string(length) + " bytes from byte " +
                    std::to_string(offset) + ") would end past the end of any file");
    if (end > size)
      throw failure("the file is cut short or its headers are broken: " + part + " lie at bytes " +
                    std::to_string(offset) + " to " + std::to_string(end) + ", past its " +
                    std::to_string(size) + " bytes");
  };
  if (header.e_phnum == 0) throw failure("its headers are broken: it has no program headers");
  if (header.e_phentsize != sizeof(Elf64_Phdr))
    throw failure("its headers are broken: its program headers are entries of " +
                  std::to_string(header.e_phentsize) + " bytes, not " + std::to_string(sizeof(Elf64_Phdr)));
  inside("the program headers", header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr));
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!file.ReadAt(segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
    throw failure("its program headers cannot be read");
  for (size_t i = 0; i < segments.size(); ++i)
    inside("the bytes of segment " + std::to_string(i + 1) + " of " + std::to_string(segments.size()),
           segments[i].p_offset, segments[i].p_filesz);
  if (header.e_shnum > 0)
    inside("the section headers", header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize);
}

}  // namespace

AAX_Result HostServices::HandleAssertFailure(const char* file, int32_t line, const char* note,
                                             int32_t /*flags*/) {
  std::fprintf(stderr, "aaxhost: the module reports a failed check at %s:%d: %s\n", file ? file : "?", line,
               note ? note : "");
  return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(const char* message) {
  std::fprintf(stderr, "aaxhost: the module says: %s\n", message ? message : "");
  return AAX_SUCCESS;
}

Module::Module(const std::string& modulePath) : path(modulePath) {
  if (access(path.c_str(), R_OK) != 0)
    throw HostError("cannot load module " + path + ": " + std::strerror(errno));
  CheckModuleFile(path);
  // A bare name would send the loader searching the library path; the host means the file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw HostError("cannot load module " + path + ": " + dlerror());
  try {
    LookUpExports();
    Start();
  } catch (...) {
    Unload();
    throw;
  }
}

Module::~Module() {
  Unload();
}

void Module::LookUpExports() {
  LookUp(handle, path, "ACFStartup", exports.startup);
  LookUp(handle, path, "ACFRegisterPlugin", exports.registerPlugin);
  LookUp(handle, path, "ACFGetSDKVersion", exports.getSdkVersion);
  LookUp(handle, path, "ACFCanUnloadNow", exports.canUnloadNow);
  LookUp(handle, path, "ACFShutdown", exports.shutdown);
}

void Module::Start() {
  if (const AAX_Result result = exports.startup(&services); result != AAX_SUCCESS)
    throw HostError("module " + path + " did not start (" + ResultText(result) + ")");
  started = true;
  if (exports.getSdkVersion(&sdkVersion) != AAX_SUCCESS) sdkVersion = 0;

  HostCollection collection;
  if (const AAX_Result result = exports.registerPlugin(&collection); result != AAX_SUCCESS)
    throw HostError("module " + path + " failed to describe itself (" + ResultText(result) + ")");
  package = collection.Package();
}

void Module::Unload() {
  if (started) exports.shutdown();
  started = false;
  // A module with objects still alive stays loaded until the process ends.
  if (exports.canUnloadNow == nullptr || exports.canUnloadNow() == AAX_SUCCESS) dlclose(handle);
  handle = nullptr;
}

const EffectDescription& Module::Effect() const {
  if (package.effects.empty()) throw HostError("module " + path + " registers no effect");
  return package.effects.front();
}
