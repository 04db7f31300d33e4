// What the module needs of Windows, stood in on Linux: the module handle, BOOL, critical sections,
// the module entry's reason codes and the runtime library's list of functions run at unload.
#pragma once

#include <mutex>

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using DWORD = unsigned int;
using LPVOID = void*;

// As on Windows, a module's instance handle is the address at which the module is loaded.
using HINSTANCE = void*;
using HMODULE = HINSTANCE;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

struct CRITICAL_SECTION {
  std::recursive_mutex* mutex = nullptr;  // created by InitializeCriticalSection
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

namespace win {

// The runtime library's registration of a function to run when the module is unloaded (after DllMain's
// process detach), most recently registered first. Returns 0, or -1 when the list (32 entries) is full.
int RegisterAtUnload(void (*function)());

// Runs the unload list; the module loader calls it after process detach.
void RunUnloadList();

// Counters for tests: critical sections created and deleted over the module's life, and the entries that
// found a section held by another thread and waited for it.
struct CriticalSectionCounts {
  int initialized;
  int deleted;
  int contended;
};
CriticalSectionCounts GetCriticalSectionCounts();

// The handle of the binary that contains this code (the module, or a test executable).
HINSTANCE CurrentModuleHandle();

}  // namespace win
