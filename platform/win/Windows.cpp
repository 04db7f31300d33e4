#include "platform/win/Windows.h"

#include <dlfcn.h>

#include <atomic>
#include <vector>

namespace {

std::atomic<int> gInitializedSections{0};
std::atomic<int> gDeletedSections{0};

std::mutex& UnloadListMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<void (*)()>& UnloadList() {
  static std::vector<void (*)()> list;
  return list;
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->mutex = new std::recursive_mutex;
  gInitializedSections.fetch_add(1);
}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex->lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex->unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete section->mutex;
  section->mutex = nullptr;
  gDeletedSections.fetch_add(1);
}

namespace win {

int RegisterAtUnload(void (*function)()) {
  std::lock_guard<std::mutex> lock(UnloadListMutex());
  UnloadList().push_back(function);
  return 0;
}

void RunUnloadList() {
  std::vector<void (*)()> list;
  {
    std::lock_guard<std::mutex> lock(UnloadListMutex());
    list.swap(UnloadList());
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

CriticalSectionCounts GetCriticalSectionCounts() { return {gInitializedSections.load(), gDeletedSections.load()}; }

HINSTANCE CurrentModuleHandle() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&CurrentModuleHandle), &info);
  return info.dli_fbase;
}

}  // namespace win
