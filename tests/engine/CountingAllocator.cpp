/*
 * Replaces the global operator new and both sized and unsized operator delete of the test binary.
 * Every block comes from malloc and goes back to free. Each new made while CountAllocations is on
 * adds one to AllocationCount, so a test can switch counting on around code that must not allocate
 * and read the count afterwards.
 */
#include "tests/engine/CountingAllocator.h"

#include <cstdlib>
#include <new>

// A function-local static exists from its first call on, so an allocation made during static
// initialisation can already ask whether counting is on.
std::atomic<bool>& CountAllocations() {
  static std::atomic<bool> counting{false};
  return counting;
}

std::atomic<int>& AllocationCount() {
  static std::atomic<int> count{0};
  return count;
}

void* operator new(std::size_t size) {
  // The relaxed load only gates counting. The increment itself is atomic, so allocations made on
  // several threads are all counted.
  if (CountAllocations().load(std::memory_order_relaxed)) AllocationCount().fetch_add(1);
  // A request of zero bytes asks malloc for one byte, because new must return a usable pointer
  // even then; a null result from malloc becomes std::bad_alloc.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
