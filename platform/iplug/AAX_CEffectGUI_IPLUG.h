// The framework's editor object: what the host gets for each editor it asks for. It opens the instance's
// editor into the host's view container (or off-screen), passes the host's scripted input and timer pumps
// on, and draws snapshots.
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

namespace iplug {

class IPlugAAX;

class AAX_CEffectGUI_IPLUG final : public AAX_CEffectGUI {
 public:
  // User-interface thread, all of them (see AAX_IEffectGUI).
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(float* width, float* height) const override;
  AAX_Result GetViewScales(float* drawScale, float* screenScale) const override;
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

// Host's thread asking for an editor object: the editor-object create procedure. The host owns the one
// reference of the new object.
AAX_IEffectGUI* CreateGuiObject();

}  // namespace iplug
