// A plug-in module as the host loads it: by path through the system loader, then through its exported
// entry points alone: start-up with the host's services, and one registration request whose description
// the host keeps.
#pragma once

#include <cstdint>
#include <string>

#include "host/Description.h"
#include "platform/aax/AAX_Exports.h"

// What the module reports through the host's services: printed on stderr, as a host's log would keep it.
class HostServices final : public AAX_IHostServices {
 public:
  // Any thread.
  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) override;
  // Any thread.
  AAX_Result Trace(const char* message) override;
};

class Module {
 public:
  // Throws HostError when the module cannot be loaded, lacks an entry point, or fails to start or to
  // register.
  explicit Module(const std::string& path);
  // Shuts the module down; unloads it when it says it can be (every instance released first).
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& Path() const { return path; }
  uint64_t SdkVersion() const { return sdkVersion; }
  const PackageDescription& Package() const { return package; }

  // The first registered effect; throws HostError when the module registered none.
  const EffectDescription& Effect() const;

 private:
  struct Exports {
    ACFStartupProc startup;
    ACFRegisterPluginProc registerPlugin;
    ACFGetSDKVersionProc getSdkVersion;
    ACFCanUnloadNowProc canUnloadNow;
    ACFShutdownProc shutdown;
  };

  void LookUpExports();
  void Start();
  void Unload();

  std::string path;
  void* handle = nullptr;
  Exports exports{};
  HostServices services;
  bool started = false;
  uint64_t sdkVersion = 0;
  PackageDescription package;
};
