// The loader's side of a module: linked into the shared module only. As the system loader does on Windows,
// it calls the module's DllMain with process attach once the module's static data is initialised, and with
// process detach at unload, followed by the runtime library's unload list.
#include "platform/win/Windows.h"

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

struct ModuleLoader {
  ModuleLoader() { DllMain(win::CurrentModuleHandle(), DLL_PROCESS_ATTACH, nullptr); }
  ~ModuleLoader() {
    DllMain(win::CurrentModuleHandle(), DLL_PROCESS_DETACH, nullptr);
    win::RunUnloadList();
  }
};

ModuleLoader gModuleLoader;

}  // namespace
