// The framework's editor object: what the host gets for each editor it asks for.
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

namespace iplug {

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI {};

// Host's thread asking for an editor object: the editor-object create procedure. The host owns the one
// reference of the new object.
AAX_IEffectGUI* CreateGuiObject();

}  // namespace iplug
