#include "host/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
