// aaxhost's own definitions of the allocation and locking calls, in front of the C library's (or a
// sanitizer's, which stays behind them): each tells the real-time watch, then forwards to the definition
// that follows in the lookup order. The module binds to these, since the executable comes first. Linked
// into aaxhost alone.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "host/validate/RealtimeWatch.h"

namespace {

struct RealCalls {
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
  void (*free)(void*);
  void* (*memalign)(size_t, size_t);
  int (*posixMemalign)(void**, size_t, size_t);
  void* (*alignedAlloc)(size_t, size_t);
  size_t (*usableSize)(void*);
  int (*mutexLock)(pthread_mutex_t*);
  int (*readLock)(pthread_rwlock_t*);
  int (*writeLock)(pthread_rwlock_t*);
};

RealCalls gReal{};
std::atomic<bool> gResolved{false};
// From the program's first constructor on: before it, a sanitizer may still be setting itself up, and its
// allocator cannot yet say how large a block is.
std::atomic<bool> gCounting{false};
constinit thread_local bool tResolving = false;

// While the real calls are looked up, the loader may itself allocate: from here, never freed.
alignas(std::max_align_t) char gBootstrap[64 * 1024];
std::atomic<size_t> gBootstrapUsed{0};

struct BootstrapHeader {
  size_t size;
  alignas(std::max_align_t) char data[];
};

bool FromBootstrap(const void* pointer) {
  return pointer >= gBootstrap && pointer < gBootstrap + sizeof gBootstrap;
}

void* BootstrapAllocate(size_t size) {
  const size_t need =
      (sizeof(BootstrapHeader) + size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  const size_t at = gBootstrapUsed.fetch_add(need);
  if (at + need > sizeof gBootstrap) return nullptr;
  auto* header = reinterpret_cast<BootstrapHeader*>(gBootstrap + at);
  header->size = size;
  return header->data;
}

template <typename Call>
void LookUp(Call& call, const char* name) {
  call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

const RealCalls& Real() {
  if (!gResolved.load(std::memory_order_acquire)) {
    tResolving = true;
    RealCalls calls{};
    LookUp(calls.malloc, "malloc");
    LookUp(calls.calloc, "calloc");
    LookUp(calls.realloc, "realloc");
    LookUp(calls.free, "free");
    LookUp(calls.memalign, "memalign");
    LookUp(calls.posixMemalign, "posix_memalign");
    LookUp(calls.alignedAlloc, "aligned_alloc");
    LookUp(calls.usableSize, "malloc_usable_size");
    LookUp(calls.mutexLock, "pthread_mutex_lock");
    LookUp(calls.readLock, "pthread_rwlock_rdlock");
    LookUp(calls.writeLock, "pthread_rwlock_wrlock");
    gReal = calls;
    gResolved.store(true, std::memory_order_release);
    tResolving = false;
  }
  return gReal;
}

// Before main: the lookup happens on the only thread there is, and the watch learns it is installed.
[[gnu::constructor(101)]] void Install() {
  Real();
  gCounting.store(true, std::memory_order_relaxed);
  realtime::MarkInstalled();
}

int64_t UsableSize(void* block) {
  return gCounting.load(std::memory_order_relaxed) ? int64_t(Real().usableSize(block)) : 0;
}

// A block that the real allocator handed out, counted.
void* Counted(void* block) {
  if (block != nullptr) realtime::CountHeap(UsableSize(block));
  return block;
}

void* NewBlock(size_t size, const char* call, const void* caller) {
  realtime::Note(call, size, caller);
  const realtime::Quiet quiet;
  return std::malloc(size == 0 ? 1 : size);
}

void DeleteBlock(void* block, const char* call, const void* caller) {
  if (block == nullptr) return;
  realtime::Note(call, 0, caller);
  const realtime::Quiet quiet;
  std::free(block);
}

}  // namespace

extern "C" {

// Any thread: these are the process's allocator and locks; inside a render call each is a violation.
void* malloc(size_t size) {
  if (tResolving) return BootstrapAllocate(size);
  realtime::Note("malloc", size, __builtin_return_address(0));
  return Counted(Real().malloc(size));
}

void* calloc(size_t count, size_t size) {
  if (tResolving) {
    if (size != 0 && count > size_t(-1) / size) return nullptr;
    return BootstrapAllocate(count * size);  // static storage starts zeroed
  }
  realtime::Note("calloc", count * size, __builtin_return_address(0));
  return Counted(Real().calloc(count, size));
}

void* realloc(void* block, size_t size) {
  if (tResolving || FromBootstrap(block)) {
    void* moved = tResolving ? BootstrapAllocate(size) : Counted(Real().malloc(size));
    if (moved != nullptr && block != nullptr) {
      const size_t old = reinterpret_cast<const BootstrapHeader*>(static_cast<char*>(block) -
                                                                  offsetof(BootstrapHeader, data))
                             ->size;
      std::memcpy(moved, block, old < size ? old : size);
    }
    return moved;
  }
  realtime::Note("realloc", size, __builtin_return_address(0));
  const int64_t old = block != nullptr ? UsableSize(block) : 0;
  void* moved = Real().realloc(block, size);
  // A failed realloc keeps the old block; realloc to 0 may free it and return null.
  if (moved != nullptr || size == 0) realtime::CountHeap(-old);
  return Counted(moved);
}

void free(void* block) {
  if (block == nullptr || FromBootstrap(block)) return;
  realtime::Note("free", 0, __builtin_return_address(0));
  realtime::CountHeap(-UsableSize(block));
  Real().free(block);
}

void* memalign(size_t alignment, size_t size) {
  realtime::Note("memalign", size, __builtin_return_address(0));
  return Counted(Real().memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
  realtime::Note("aligned_alloc", size, __builtin_return_address(0));
  return Counted(Real().alignedAlloc(alignment, size));
}

int posix_memalign(void** block, size_t alignment, size_t size) {
  realtime::Note("posix_memalign", size, __builtin_return_address(0));
  const int result = Real().posixMemalign(block, alignment, size);
  if (result == 0) Counted(*block);
  return result;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  realtime::Note("pthread_mutex_lock", 0, __builtin_return_address(0));
  return Real().mutexLock(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  realtime::Note("pthread_rwlock_rdlock", 0, __builtin_return_address(0));
  return Real().readLock(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  realtime::Note("pthread_rwlock_wrlock", 0, __builtin_return_address(0));
  return Real().writeLock(lock);
}

// The leak checker of an address-sanitizer build: the loader's thread-local blocks now come through the
// calls above, so it no longer tells them from the program's; it suppresses them by default, and need not
// list that at every exit.
const char* __lsan_default_options() { return "print_suppressions=0"; }

}  // extern "C"

// The global allocation operators, on the same allocator as malloc; every plain, array, sized and nothrow
// form, so that no block crosses to the library's own forms. The aligned forms stay the library's.
void* operator new(size_t size) {
  if (void* block = NewBlock(size, "operator new", __builtin_return_address(0))) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* block = NewBlock(size, "operator new[]", __builtin_return_address(0))) return block;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return NewBlock(size, "operator new", __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return NewBlock(size, "operator new[]", __builtin_return_address(0));
}
void operator delete(void* block) noexcept {
  DeleteBlock(block, "operator delete", __builtin_return_address(0));
}
void operator delete[](void* block) noexcept {
  DeleteBlock(block, "operator delete[]", __builtin_return_address(0));
}
void operator delete(void* block, size_t) noexcept {
  DeleteBlock(block, "operator delete", __builtin_return_address(0));
}
void operator delete[](void* block, size_t) noexcept {
  DeleteBlock(block, "operator delete[]", __builtin_return_address(0));
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  DeleteBlock(block, "operator delete", __builtin_return_address(0));
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  DeleteBlock(block, "operator delete[]", __builtin_return_address(0));
}
