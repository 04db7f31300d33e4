// The framework's AAX editor object: opens the instance's editor into the host's view container (or
// off-screen), passes the host's scripted input and timer pumps on, and draws snapshots.
#pragma once

#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/CACFUnknown.h"

namespace iplug {

class IPlugAAX;

class AAX_CEffectGUI_IPLUG final : public AAX_IEffectGUI, public CACFUnknown {
 public:
  AAX_CEffectGUI_IPLUG() = default;

  uint32_t AddReference() override { return CACFUnknown::AddReference(); }
  uint32_t DropReference() override { return CACFUnknown::DropReference(); }

  // User-interface thread, all of them (see AAX_IEffectGUI).
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(float* width, float* height) const override;
  AAX_Result TimerWakeup() override;
  AAX_Result PostMouseEvent(const AAX_SEditorMouseEvent& event) override;
  AAX_Result DrawToPNG(const char* path) override;
  uint64_t GetNativeChildWindow() const override;

 private:
  ~AAX_CEffectGUI_IPLUG() override;

  IPlugAAX* plug = nullptr;
  AAX_IEffectParameters* instance = nullptr;
  bool buttonHeld = false;
};

// The editor create procedure: a new editor object with one reference, for the host.
AAX_IEffectGUI* CreateGuiObject();

}  // namespace iplug
