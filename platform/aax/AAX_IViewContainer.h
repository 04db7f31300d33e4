// The host's side of an open editor: where it opens, and what the editor tells the host. Implemented by
// the host, called by the framework on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/aax/AAX.h"

// Modifier keys of a button press.
enum AAX_EModifiers : uint32_t {
  AAX_eModifiers_None = 0,
  AAX_eModifiers_Shift = 1u << 0,
  AAX_eModifiers_Control = 1u << 1,
  AAX_eModifiers_Option = 1u << 2,
};

class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;

  // The host's window that the editor opens inside (an X11 window id); 0: the editor draws off-screen.
  virtual uint64_t GetNativeWindow() const = 0;
  // The scale of the display the editor is shown on (1 at 100 %); 0: the editor asks the display.
  virtual float GetScreenScale() const = 0;

  // A button press on a control bound to the host parameter, offered to the host first; true when the
  // host takes it, and the editor then ignores the press.
  virtual AAX_CBoolean HandleParameterMouseDown(AAX_CParamID identifier, uint32_t modifiers) = 0;
  // The user starts and ends a gesture on a host parameter (button down and up on its control). The values
  // in between arrive through the controller's ParameterChangedByPlugin.
  virtual void BeginParameterGesture(AAX_CParamID identifier) = 0;
  virtual void EndParameterGesture(AAX_CParamID identifier) = 0;
  // The editor took a new size (its corner handle, a restored state), in the host's units: points times
  // the editor's draw scale.
  virtual void SetViewSize(float width, float height) = 0;
};
