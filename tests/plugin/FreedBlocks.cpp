/*
 * Replaces the global allocation functions for the test binaries. Each new first passes the
 * allocation gate, then throws for the refused size, then takes its memory from malloc. Each
 * delete records its block before freeing it. The shared records are function-local statics built
 * on first use, so they exist whenever operator new first runs.
 */
#include "tests/plugin/FreedBlocks.h"

#include <cstdlib>
#include <new>

std::atomic<void*>& LastFreedBlock() {
  static std::atomic<void*> block{nullptr};
  return block;
}

std::atomic<std::size_t>& RefusedAllocationSize() {
  static std::atomic<std::size_t> size{0};
  return size;
}

AllocationGate& AllocationGate::Get() {
  static AllocationGate gate;
  return gate;
}

void AllocationGate::Close(std::size_t size) {
  std::lock_guard<std::mutex> lock(mutex);
  arrivals = 0;
  heldSize = size;
}

void AllocationGate::Open() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    heldSize = 0;
  }
  opened.notify_all();
}

void AllocationGate::PassIfHeld(std::size_t size) {
  // A lock-free first check lets most allocations skip the mutex. An open gate holds size 0, which
  // is never matched.
  if (size == 0 || size != heldSize.load()) return;
  std::unique_lock<std::mutex> lock(mutex);
  // Checked again under the lock, because Open may have run between the two checks.
  if (size != heldSize) return;
  arrivals.fetch_add(1);
  opened.wait(lock, [this] { return heldSize == 0; });
}

void* operator new(std::size_t size) {
  AllocationGate::Get().PassIfHeld(size);
  if (size != 0 && size == RefusedAllocationSize().load()) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  LastFreedBlock().store(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  LastFreedBlock().store(block);
  std::free(block);
}
