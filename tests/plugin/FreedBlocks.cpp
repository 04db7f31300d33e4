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

void* operator new(std::size_t size) {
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
