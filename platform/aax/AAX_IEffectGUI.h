// The editor object as the host holds it: one per editor the host asks for, held by reference count.
#pragma once

#include <cstdint>

class AAX_IEffectGUI {
 public:
  virtual uint32_t AddReference() = 0;
  virtual uint32_t DropReference() = 0;

 protected:
  // Released through DropReference only.
  virtual ~AAX_IEffectGUI() = default;
};
