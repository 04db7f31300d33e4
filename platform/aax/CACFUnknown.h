// Reference counting of the component framework: the host holds each object by count and the last
// release deletes it.
#pragma once

#include <atomic>
#include <cstdint>

class CACFUnknown {
 public:
  CACFUnknown() = default;
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;
  virtual ~CACFUnknown() = default;

  // Any thread. Returns the new count.
  uint32_t AddReference() { return referenceCount.fetch_add(1, std::memory_order_relaxed) + 1; }

  // Any thread. Returns the new count; at zero the object deletes itself.
  uint32_t DropReference() {
    const uint32_t count = referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) DeleteSelf();
    return count;
  }

 protected:
  // Runs the deleting destructor of the whole object.
  virtual void DeleteSelf() { delete this; }

 private:
  std::atomic<uint32_t> referenceCount{1};
};
