#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

namespace iplug {

AAX_IEffectGUI* CreateGuiObject() {
  return new AAX_CEffectGUI_IPLUG;
}

}  // namespace iplug
