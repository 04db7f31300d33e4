// Every load of the module takes a block of memory that no unload gives back.
#include <cstdlib>

#include "platform/win/Windows.h"

extern "C" BOOL __real__Z7DllMainPvjS_(HINSTANCE instance, DWORD reason, LPVOID reserved);

void* volatile gKept;

extern "C" BOOL __wrap__Z7DllMainPvjS_(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) gKept = std::malloc(64);
  return __real__Z7DllMainPvjS_(instance, reason, reserved);
}
