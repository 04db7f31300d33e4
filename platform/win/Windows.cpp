/*
 * Backs critical sections with heap-allocated recursive mutexes and counts their creation,
 * deletion and contention, and keeps the unload list in fixed static storage.
 */
#include "platform/win/Windows.h"

#include <dlfcn.h>

#include <atomic>
#include <vector>

namespace {

std::atomic<int> gInitializedSections{0};
std::atomic<int> gDeletedSections{0};
std::atomic<int> gContendedEntries{0};

// Storage without a destructor: the loader runs the list from a static destructor, by which time a list
// created after the loader (at the first registration) would already be destroyed.
constexpr int kMaxUnloadFunctions = 32;
std::mutex gUnloadListMutex;
void (*gUnloadList[kMaxUnloadFunctions])() = {};
int gUnloadCount = 0;

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->mutex = new std::recursive_mutex;
  gInitializedSections.fetch_add(1);
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  // A recursive mutex lets its owner re-enter through try_lock, so only a hold by another thread
  // counts as contended.
  if (section->mutex->try_lock()) return;
  gContendedEntries.fetch_add(1);
  section->mutex->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  section->mutex->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete section->mutex;
  section->mutex = nullptr;
  gDeletedSections.fetch_add(1);
}

namespace win {

int RegisterAtUnload(void (*function)()) {
  std::lock_guard<std::mutex> lock(gUnloadListMutex);
  if (gUnloadCount == kMaxUnloadFunctions) return -1;
  gUnloadList[gUnloadCount++] = function;
  return 0;
}

void RunUnloadList() {
  std::vector<void (*)()> list;
  {
    std::lock_guard<std::mutex> lock(gUnloadListMutex);
    // Copied and emptied under the lock, then run outside it, so a function may register without
    // deadlocking; what it registers is not run in this pass.
    list.assign(gUnloadList, gUnloadList + gUnloadCount);
    gUnloadCount = 0;
  }
  // Reverse order: the most recently registered runs first.
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

CriticalSectionCounts GetCriticalSectionCounts() {
  return {gInitializedSections.load(), gDeletedSections.load(), gContendedEntries.load()};
}

HINSTANCE CurrentModuleHandle() {
  Dl_info info{};
  // This function's own address lies inside the binary that holds it; if dladdr fails, the zeroed
  // info yields a null handle.
  dladdr(reinterpret_cast<void*>(&CurrentModuleHandle), &info);
  return info.dli_fbase;
}

}  // namespace win
