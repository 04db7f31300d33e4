/*
 * Connects the host's editor object to the plug-in's graphics editor, and sends the editor's
 * notifications back to the host. Initialize binds the object to one effect-parameters instance
 * and takes a reference that the destructor drops. SetViewContainer then closes any open editor,
 * hands the container to the plug-in and opens the editor in the container's native window at the
 * container's screen scale. Mouse events arrive in pixels, are converted to points and dispatched
 * by kind, and buttonHeld decides whether a move is a drag or a hover. Gestures, button presses
 * and size changes reach the host only while a view container is set.
 */
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

#include <array>
#include <cerrno>

#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/IPlugAAX.h"

namespace iplug {

namespace {

struct ModifierRow {
  uint32_t framework;
  AAX_EModifiers host;
};

// Maps the framework's modifier bits to the host's; any other bit is dropped. For example,
// kModShift|kModAlt (5) becomes Shift|Option.
constexpr std::array<ModifierRow, 3> kModifierRows = {{
    {igraphics::IGEditorDelegate::kModShift, AAX_eModifiers_Shift},
    {igraphics::IGEditorDelegate::kModControl, AAX_eModifiers_Control},
    {igraphics::IGEditorDelegate::kModAlt, AAX_eModifiers_Option},
}};

// When pressOrDrag is false (release, hover, wheel), no button flag is set. The modifier keys are
// always read from the event.
igraphics::IMouseMod ModFromEvent(const AAX_SEditorMouseEvent& event, bool pressOrDrag) {
  igraphics::IMouseMod mod;
  mod.L = pressOrDrag && event.button == AAX_SEditorMouseEvent::Button::Left;
  mod.M = pressOrDrag && event.button == AAX_SEditorMouseEvent::Button::Middle;
  mod.R = pressOrDrag && event.button == AAX_SEditorMouseEvent::Button::Right;
  mod.S = (event.modifiers & AAX_eModifiers_Shift) != 0;
  mod.C = (event.modifiers & AAX_eModifiers_Control) != 0;
  mod.A = (event.modifiers & AAX_eModifiers_Option) != 0;
  return mod;
}

}  // namespace

void IPlugAAX::InformHostOfEditorValue(int paramIdx, double normalized) {
  SendParameterToHost(HostParameterID(paramIdx).c_str(), normalized);
}

void IPlugAAX::BeginInformHostOfParamChange(int paramIdx) {
  if (viewContainer != nullptr) viewContainer->BeginParameterGesture(HostParameterID(paramIdx).c_str());
}

void IPlugAAX::EndInformHostOfParamChange(int paramIdx) {
  if (viewContainer != nullptr) viewContainer->EndParameterGesture(HostParameterID(paramIdx).c_str());
}

// Without a container the press is not taken, so the control handles the press itself.
bool IPlugAAX::OfferButtonPressToHost(int paramIdx, uint32_t modifiers) {
  if (viewContainer == nullptr) return false;
  uint32_t hostModifiers = AAX_eModifiers_None;
  for (const ModifierRow& row : kModifierRows)
    if ((modifiers & row.framework) != 0) hostModifiers |= row.host;
  // A non-zero result from the host means the host consumed the press.
  return viewContainer->HandleParameterMouseDown(HostParameterID(paramIdx).c_str(), hostModifiers) != 0;
}

void IPlugAAX::InformHostOfEditorSize(int width, int height) {
  if (viewContainer != nullptr) viewContainer->SetViewSize(float(width), float(height));
}

// plug and instance are the same object, so the editor is closed through plug before the reference
// is dropped.
AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG() {
  SetViewContainer(nullptr);
  if (instance != nullptr) instance->DropReference();
}

AAX_Result AAX_CEffectGUI_IPLUG::Initialize(AAX_IEffectParameters* effectParameters) {
  // A second Initialize fails instead of rebinding, so the object holds only one reference at a
  // time.
  if (effectParameters == nullptr || instance != nullptr) return AAX_ERROR_NULL_OBJECT;
  instance = effectParameters;
  instance->AddReference();
  // The cast chain assumes the instance is the framework's IPlugAAX; static_cast does no check.
  auto* parameters = static_cast<AAX_CEffectParameters*>(effectParameters);
  plug = static_cast<IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(parameters));
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::SetViewContainer(AAX_IViewContainer* container) {
  if (plug == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Closing first means an editor is never open in two containers. Clearing buttonHeld stops a
  // press from the old view from turning the new view's moves into drags.
  if (plug->EditorIsOpen()) plug->CloseEditor();
  plug->SetViewContainer(container);
  buttonHeld = false;
  // A null container only closes the editor.
  if (container == nullptr) return AAX_SUCCESS;
  // A native window of 0 gives an off-screen surface, and a screen scale of 0 lets the graphics
  // object ask the display.
  igraphics::PlatformParent parent{static_cast<unsigned long>(container->GetNativeWindow()),
                                   container->GetScreenScale()};
  if (plug->OpenEditor(&parent) == nullptr) {
    // On failure the container is taken back, so the plug-in does not keep a container that has no
    // editor.
    plug->SetViewContainer(nullptr);
    return AAX_ERROR_NULL_OBJECT;
  }
  return AAX_SUCCESS;
}

// Without an editor both sizes are 0, and the call still succeeds.
AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(float* width, float* height) const {
  if (width == nullptr || height == nullptr) return AAX_ERROR_NULL_OBJECT;
  const igraphics::IGraphics* graphics = plug != nullptr ? plug->GetUI() : nullptr;
  *width = graphics != nullptr ? float(graphics->WindowWidth()) : 0.f;
  *height = graphics != nullptr ? float(graphics->WindowHeight()) : 0.f;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewScales(float* drawScale, float* screenScale) const {
  if (drawScale == nullptr || screenScale == nullptr) return AAX_ERROR_NULL_OBJECT;
  const igraphics::IGraphics* graphics = plug != nullptr ? plug->GetUI() : nullptr;
  *drawScale = graphics != nullptr ? graphics->GetDrawScale() : 0.f;
  *screenScale = graphics != nullptr ? graphics->GetScreenScale() : 0.f;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup() {
  // The framework's timers run on the host's wakeup call, on the calling thread.
  Timer::ProcessTimers();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::PostMouseEvent(const AAX_SEditorMouseEvent& event) {
  igraphics::IGraphics* graphics = plug != nullptr ? plug->GetUI() : nullptr;
  if (graphics == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Both coordinates go through the editor's pixel-to-point conversion before dispatch.
  const float x = graphics->PointsFromPixels(event.x);
  const float y = graphics->PointsFromPixels(event.y);
  using Kind = AAX_SEditorMouseEvent::Kind;
  switch (event.kind) {
    case Kind::Down:
      // A down or double-click marks the button held until an up arrives. The moves in between
      // become drags, flagged with the move event's own button.
      buttonHeld = true;
      graphics->OnMouseDown(x, y, ModFromEvent(event, true));
      break;
    case Kind::DoubleClick:
      buttonHeld = true;
      graphics->OnMouseDblClick(x, y, ModFromEvent(event, true));
      break;
    case Kind::Up:
      buttonHeld = false;
      graphics->OnMouseUp(x, y, ModFromEvent(event, false));
      break;
    case Kind::Move:
      if (buttonHeld)
        graphics->OnMouseDrag(x, y, ModFromEvent(event, true));
      else
        graphics->OnMouseOver(x, y, ModFromEvent(event, false));
      break;
    case Kind::Wheel:
      // A wheel event carries no button flags, only the modifier keys and the notch count.
      graphics->OnMouseWheel(x, y, ModFromEvent(event, false), event.wheelNotches);
      break;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::DrawToPNG(const char* path) {
  // The static_cast assumes the editor's graphics object is an IGraphicsWin.
  auto* graphics = plug != nullptr ? static_cast<igraphics::IGraphicsWin*>(plug->GetUI()) : nullptr;
  if (graphics == nullptr || path == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (graphics->DrawToPNG(path)) return AAX_SUCCESS;
  // IGraphicsWin leaves errno at 0 when nothing could be drawn, which gives an unknown-exception
  // result; a set errno means the file write failed.
  return errno != 0 ? AAX_ERROR_FILE_WRITE : AAX_ERROR_UNKNOWN_EXCEPTION;
}

uint64_t AAX_CEffectGUI_IPLUG::GetNativeChildWindow() const {
  const auto* graphics =
      plug != nullptr ? static_cast<const igraphics::IGraphicsWin*>(plug->GetUI()) : nullptr;
  // Returns 0 when no editor is open or the editor is off-screen.
  return graphics != nullptr ? graphics->ChildWindow() : 0;
}

AAX_IEffectGUI* CreateGuiObject() {
  return new AAX_CEffectGUI_IPLUG;
}

}  // namespace iplug
