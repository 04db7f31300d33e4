// The SDK's base of an editor object: the reference count behind the host's interface.
#pragma once

#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/CACFUnknown.h"

class AAX_CEffectGUI : public AAX_IEffectGUI, public CACFUnknown {
 public:
  uint32_t AddReference() override { return CACFUnknown::AddReference(); }
  uint32_t DropReference() override { return CACFUnknown::DropReference(); }
};
