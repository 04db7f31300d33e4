/*
 * Implements the control base and the bitmap controls. A value flows in two ways. The framework
 * pushes it in through SetValueFromDelegate, while gestures on knobs and switches go through
 * SetValueFromUserInput, which clamps it, marks the editor dirty, sends it to the delegate and
 * runs the action. A control reaches its graphics object and delegate only through the pointers
 * Attach sets, so anything using GetUI needs Attach first. Bitmap controls turn the value into a
 * frame of their image strip.
 */
#include "platform/igraphics/IControl.h"

#include <algorithm>
#include <cmath>

#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IGEditorDelegate.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx) : rect(bounds), paramIdx(paramIdx) {}

void IControl::Attach(IGraphics& owner, IGEditorDelegate& editorDelegate, int newTag, const char* newGroup) {
  graphics = &owner;
  delegate = &editorDelegate;
  tag = newTag;
  // A null group becomes an empty string, since a std::string cannot be built from null.
  group = newGroup != nullptr ? newGroup : "";
}

const IParam* IControl::GetParam() const {
  // Null when the control is not attached yet or is bound to no parameter.
  return delegate != nullptr && paramIdx >= 0 ? delegate->GetParam(paramIdx) : nullptr;
}

void IControl::SetDirty() {
  // Marks the whole editor dirty, not just this rectangle; before Attach this does nothing.
  if (graphics != nullptr) graphics->SetAllDirty();
}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
  mouseIsOver = true;
  SetDirty();
}

void IControl::OnMouseOut() {
  mouseIsOver = false;
  SetDirty();
}

void IControl::SetValueFromDelegate(double normalized) {
  // While this control is captured, a pushed value is dropped and the drag's own value stands.
  if (graphics != nullptr && graphics->GetCapturedControl() == this) return;
  value = std::clamp(normalized, 0.0, 1.0);
  SetDirty();
}

void IControl::SetValueFromUserInput(double normalized) {
  // Not a position: the control keeps its value, and nothing reaches the parameter.
  if (!std::isfinite(normalized)) return;
  // Out-of-range values are clamped before they are sent, so the delegate only gets 0 to 1.
  value = std::clamp(normalized, 0.0, 1.0);
  SetDirty();
  if (delegate != nullptr && paramIdx >= 0) delegate->SendEditorValue(paramIdx, value);
  // The action runs after the parameter has the value, so BubbleAboveAction reads the new one.
  if (actionFunction) actionFunction(this);
}

IBitmapControl::IBitmapControl(float x, float y, const BitmapRef& bitmap, int paramIdx)
    : IControl({x, y, x + float(bitmap.FrameWidth()), y + float(bitmap.FrameHeight())}, paramIdx),
      bitmap(bitmap) {}

int IBitmapControl::ShownFrame() const {
  const int frames = bitmap.frames;
  // Fewer than two frames leaves nothing to choose, so frame 1 is shown.
  if (frames < 2) return 1;
  // Rounds to the nearest frame. For example, 5 frames at value 0.6 gives 1 + int(2.4 + 0.5) = 3.
  return std::clamp(1 + int(value * (frames - 1) + 0.5), 1, frames);
}

void IBitmapControl::Draw(IGraphics& graphics) {
  if (bitmap.IsValid()) graphics.DrawBitmap(bitmap, rect, ShownFrame());
}

void IBitmapControl::OnRescale() {
  // Target scale 0 lets FetchBitmap pick the scale from the current screen scale.
  bitmap = GetUI()->FetchBitmap(bitmap.name.c_str(), bitmap.frames, bitmap.framesHorizontal, 0);
}

IBKnobControl::IBKnobControl(float x, float y, const BitmapRef& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IBitmapControl(x, y, bitmap, paramIdx), direction(direction), gearing(gearing) {}

double IBKnobControl::Quantised(double normalized) const {
  const IParam* param = GetParam();
  // A round trip through the parameter's own range, so the value lands where the parameter would
  // put it.
  return param != nullptr ? param->ToNormalized(param->FromNormalized(normalized)) : normalized;
}

void IBKnobControl::OnMouseDown(float, float, const IMouseMod&) {
  // The drag builds up from the current value, not from where the pointer is.
  dragValue = value;
  GetUI()->HideMouseCursor(true);
}

void IBKnobControl::OnMouseUp(float, float, const IMouseMod&) {
  GetUI()->HideMouseCursor(false);
}

void IBKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  const double fine = (mod.S || mod.C) ? 10.0 : 1.0;
  const double travel = direction == EDirection::Vertical ? -dY : dX;
  // NaN or infinite travel would spoil dragValue for the rest of the drag.
  if (!std::isfinite(travel)) return;
  const double extent = direction == EDirection::Vertical ? rect.H() : rect.W();
  // The full range takes extent × gearing × fine points of travel. For example, a knob 50 points
  // tall at gearing 4 needs 200 points, so 10 points up adds 0.05, or 0.005 with shift.
  dragValue = std::clamp(dragValue + travel / (extent * gearing * fine), 0.0, 1.0);
  const double next = Quantised(dragValue);
  // Only a real change after quantising reaches the parameter. Over a stepped parameter nothing is
  // sent until dragValue crosses a step.
  if (next != value) SetValueFromUserInput(next);
}

void IBKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float notches) {
  const IParam* param = GetParam();
  double next;
  if (param != nullptr && param->GetStepped()) {
    // One step per wheel event, in the wheel's direction.
    const double direction = notches > 0.f ? 1.0 : -1.0;
    // Steps once from the parameter's current plain value, whatever the notch count.
    next = param->ToNormalized(param->Value() + direction * param->GetStep());
  } else {
    const double perNotch = (mod.S || mod.C) ? 0.001 : 0.01;
    // For example, 3 notches from 0.5 gives 0.53, or 0.503 with shift or control.
    next = Quantised(std::clamp(value + perNotch * notches, 0.0, 1.0));
  }
  if (next != value) SetValueFromUserInput(next);
}

IBSwitchControl::IBSwitchControl(float x, float y, const BitmapRef& bitmap, int paramIdx)
    : IBitmapControl(x, y, bitmap, paramIdx) {}

void IBSwitchControl::OnInit() {
  // A 0 to 3 parameter gives 4 states. Stepping in OnMouseDown goes by the bitmap's frames, not by
  // numStates.
  if (const IParam* param = GetParam()) numStates = int(param->GetMax() - param->GetMin()) + 1;
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod& mod) {
  // Right and other buttons do nothing.
  if (!mod.L && !mod.M) return;
  // For example, with 3 frames the value goes 0, 0.5, 1; then 1.5 passes 1.001 and wraps to 0. The
  // 0.001 slack keeps float rounding of the sum from wrapping a step early. With fewer than two
  // frames each press adds 1, so 0 → 1 → 0.
  double next = value + (bitmap.frames > 1 ? 1.0 / (bitmap.frames - 1) : 1.0);
  if (next > 1.001) next = 0.0;
  SetValueFromUserInput(next);
}

void IBSwitchControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  // Two quick clicks step the switch twice.
  OnMouseDown(x, y, mod);
}

void BubbleAboveAction(IControl* caller) {
  const IParam* param = caller->GetParam();
  // Nothing is shown without a parameter or before Attach.
  if (param == nullptr || caller->GetUI() == nullptr) return;
  const double value = param->Value();
  std::string text = param->GetDisplay(value);
  // The label is added only when the value has no named display text and the label is not empty.
  if (param->GetDisplayText(value) == nullptr && param->GetLabel()[0] != '\0')
    text += std::string(" ") + param->GetLabel();
  caller->GetUI()->ShowBubble(*caller, text);
}

}  // namespace iplug::igraphics
