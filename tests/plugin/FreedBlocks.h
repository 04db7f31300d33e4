// The test binaries' own global operator new and delete, to watch what an instance allocates:
// - the last block freed, to see an instance's memory released;
// - a size of block refused (0: none), to see allocations fail;
// - a gate for one size of block, to hold a thread inside the allocation until the test lets it go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

std::atomic<void*>& LastFreedBlock();
std::atomic<std::size_t>& RefusedAllocationSize();

// While closed, every allocation of the gate's size counts itself in and waits until the gate opens.
class AllocationGate {
 public:
  static AllocationGate& Get();

  void Close(std::size_t size);
  void Open();
  int Arrivals() const { return arrivals.load(); }

  // Called by operator new.
  void PassIfHeld(std::size_t size);

 private:
  std::mutex mutex;
  std::condition_variable opened;
  std::atomic<std::size_t> heldSize{0};
  std::atomic<int> arrivals{0};
};
