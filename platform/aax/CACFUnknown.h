// Reference counting of the component framework: the host holds each object by count and the last
// release deletes it.
#pragma once

#include <atomic>
#include <cstdint>

class CACFUnknown {
 public:
  CACFUnknown() { activeObjects.fetch_add(1, std::memory_order_relaxed); }
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;
  virtual ~CACFUnknown() { activeObjects.fetch_sub(1, std::memory_order_relaxed); }

  // Any thread. Returns the new count.
  uint32_t AddReference() { return referenceCount.fetch_add(1, std::memory_order_relaxed) + 1; }

  // Any thread. Returns the new count; at zero the object deletes itself.
  uint32_t DropReference() {
    const uint32_t count = referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) DeleteSelf();
    return count;
  }

  // Any thread: the objects of this module alive now; the module may be unloaded only at zero.
  static uint32_t ActiveObjects() { return activeObjects.load(std::memory_order_relaxed); }

 protected:
  // Runs the deleting destructor of the whole object. Out of line: a caller that inlines it guesses the
  // object's type, and the compiler then warns of a delete at the offset of this base.
  virtual void DeleteSelf();

 private:
  std::atomic<uint32_t> referenceCount{1};
  inline static std::atomic<uint32_t> activeObjects{0};
};
