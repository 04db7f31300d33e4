// The built module as a host meets it: loaded by path, reached through its exports and the host interfaces.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/aax/AAX_Exports.h"
#include "tests/description/RecordingHost.h"

namespace {

// The exact dynamic symbol set the module must define. It is kept as a set, so order does not
// matter in the comparison.
const std::set<std::string> kEntryPoints = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                            "ACFGetSDKVersion",  "ACFStartup",           "ACFShutdown",
                                            "ACFCanUnloadNow"};

class LoadedModule {
 public:
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than at
  // the first call. RTLD_LOCAL keeps the module's symbols out of the global namespace. handle is
  // null when loading fails.
  LoadedModule() : handle(dlopen(KAVR_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedModule() {
    // Only a handle that dlopen actually returned is closed.
    if (handle != nullptr) dlclose(handle);
  }
  // A copy would close the same handle twice.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  template <typename Proc>
  Proc Find(const char* name) const {
    // dlsym returns null for a missing name, so the caller gets a null function pointer, not an
    // error.
    return reinterpret_cast<Proc>(dlsym(handle, name));
  }

  void* handle;
};

std::set<std::string> DefinedDynamicSymbols() {
  std::set<std::string> names;
  // Lists only the symbols the module defines in its dynamic table. If popen fails the set is
  // empty, and the equality check below fails.
  FILE* pipe = popen(KAVR_NM " -D --defined-only " KAVR_MODULE, "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // Lines with fewer than three fields are skipped.
    if (fields >> address >> kind >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(ModuleExports, TheModuleShowsItsSevenEntryPointsAndNothingElse) {
  LoadedModule module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  for (const std::string& name : kEntryPoints) EXPECT_NE(dlsym(module.handle, name.c_str()), nullptr) << name;
  // A symbol named gModuleInstance must not be reachable from outside.
  EXPECT_EQ(dlsym(module.handle, "gModuleInstance"), nullptr);
  EXPECT_EQ(DefinedDynamicSymbols(), kEntryPoints);
}

TEST(ModuleExports, AHostRegistersTheLoadedModuleAndCreatesAnInstanceThroughItsDescription) {
  LoadedModule module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  const auto startup = module.Find<ACFStartupProc>("ACFStartup");
  const auto registerPlugin = module.Find<ACFRegisterPluginProc>("ACFRegisterPlugin");
  const auto canUnloadNow = module.Find<ACFCanUnloadNowProc>("ACFCanUnloadNow");
  const auto shutdown = module.Find<ACFShutdownProc>("ACFShutdown");

  RecordingServices services;
  EXPECT_EQ(startup(&services), AAX_SUCCESS);
  RecordingCollection collection;
  ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
  ASSERT_EQ(collection.registered.size(), 1u);
  EXPECT_EQ(collection.registered[0].first, "com.kelvaro.aax.KAVR");
  // No instance is alive yet, so the module may be unloaded.
  EXPECT_EQ(canUnloadNow(), AAX_SUCCESS);

  const auto& procs = collection.Effect().createProcs;
  ASSERT_EQ(procs.size(), 2u);
  AAX_IEffectParameters* instance = reinterpret_cast<AAX_CCreateEffectParametersProc>(procs[0].second)();
  ASSERT_NE(instance, nullptr);
  int32_t size = 0;
  EXPECT_EQ(instance->GetStateChunkSize(AAX_FourCharCode("Kav1"), &size), AAX_SUCCESS);
  // The state chunk size reported for the "Kav1" chunk is 92.
  EXPECT_EQ(size, 92);
  // While an instance is alive the module refuses to unload; dropping its only reference allows it
  // again.
  EXPECT_EQ(canUnloadNow(), AAX_ERROR_MODULE_IN_USE);
  instance->DropReference();
  EXPECT_EQ(canUnloadNow(), AAX_SUCCESS);

  // A failure inside the module's description reaches the host as a code and a log line.
  RecordingCollection failing;
  failing.host.failures["AddRenderProc"] = -20012;
  EXPECT_EQ(registerPlugin(&failing), -20012);
  // Exactly one trace line for the failing pass, produced through the services given to startup.
  ASSERT_EQ(services.traces.size(), 1u);
  EXPECT_EQ(services.traces[0].rfind("AAXRegisterPlugin exception caught: ", 0), 0u);
  EXPECT_EQ(shutdown(), AAX_SUCCESS);
}

}  // namespace
