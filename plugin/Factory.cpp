// The module's entry points: the module handle recorded at load, and the instance factory the host's
// create procedure runs.
#include <new>

#include "platform/win/Windows.h"
#include "plugin/KAVR.h"

HINSTANCE gModuleInstance = nullptr;

namespace {

CRITICAL_SECTION gFactoryLockStorage;

// Unload list: deletes the lock; registered only once the lock exists.
void DestroyFactoryLock() { DeleteCriticalSection(&gFactoryLockStorage); }

}  // namespace

// Called only by CreateParametersObject, on any host thread. Returns null when allocation or construction
// fails; nothing escapes to the host.
KAVR* CreatePluginInstance(const iplug::CreationInfo& info) {
  // Created on the first call; concurrent first calls wait until it exists.
  static CRITICAL_SECTION* const gFactoryLock = [] {
    InitializeCriticalSection(&gFactoryLockStorage);
    win::RegisterAtUnload(DestroyFactoryLock);
    return &gFactoryLockStorage;
  }();

  EnterCriticalSection(gFactoryLock);
  KAVR* instance = nullptr;
  try {
    instance = new KAVR(info);
  } catch (...) {
    instance = nullptr;
  }
  LeaveCriticalSection(gFactoryLock);
  return instance;
}

// The effect's create procedure; the host calls it on any thread for every new instance.
AAX_CEffectParameters* CreateParametersObject() {
  iplug::CreationInfo info;
  KAVR* instance = CreatePluginInstance(info);
  if (instance == nullptr) return nullptr;
  return instance;
}

// The system loader, one call at a time, for every reason code: records the module's handle.
BOOL DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  gModuleInstance = instance;
  return TRUE;
}
