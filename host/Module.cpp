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

// What the loader would map, checked before it does: a file cut short would be mapped past its end, and
// the first touch of a missing page ends the process. Throws HostError naming what is wrong.
void CheckModuleFile(const std::string& path) {
  auto failure = [&path](const std::string& why) {
    return HostError("cannot load module " + path + ": " + why);
  };
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) throw failure(std::strerror(errno));
  struct stat status {};
  Elf64_Ehdr header{};
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  const bool read = regular && pread(file, &header, sizeof header, 0) == ssize_t(sizeof header);
  std::vector<Elf64_Phdr> segments;
  const uint64_t size = uint64_t(status.st_size);
  const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
  if (read && header.e_phentsize == sizeof(Elf64_Phdr) && tableEnd <= size) {
    segments.resize(header.e_phnum);
    if (pread(file, segments.data(), segments.size() * sizeof(Elf64_Phdr), off_t(header.e_phoff)) !=
        ssize_t(segments.size() * sizeof(Elf64_Phdr)))
      segments.clear();
  }
  close(file);
  if (!regular) throw failure(S_ISDIR(status.st_mode) ? "it is a folder" : "not a regular file");
  if (!read || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) throw failure("not a shared object");
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_type != ET_DYN || header.e_machine != OwnMachine())
    throw failure("not a shared object for this machine");
  // The file must hold every segment, and the section table after them, to be whole.
  uint64_t needed = tableEnd;
  for (const Elf64_Phdr& segment : segments)
    needed = std::max<uint64_t>(needed, segment.p_offset + segment.p_filesz);
  if (header.e_shnum > 0)
    needed = std::max<uint64_t>(needed, header.e_shoff + uint64_t(header.e_shnum) * header.e_shentsize);
  if (segments.empty() || needed > size)
    throw failure("the file is cut short: its headers need " + std::to_string(needed) + " bytes, it has " +
                  std::to_string(size));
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
