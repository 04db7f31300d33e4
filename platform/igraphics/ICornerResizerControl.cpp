/*
 * Implements the corner handle. OnInit records the editor's size and places a square of fixed
 * screen size at the bottom-right corner, and Reposition puts it back there after each resize. A
 * press records the pointer in window units and the scale at that moment. Each drag asks the
 * graphics object for a new scale from the ratio of the pointer's travel, and the drawn colour
 * follows the drag and hover state.
 */
#include "platform/igraphics/ICornerResizerControl.h"

#include <algorithm>

#include "platform/igraphics/IGraphics.h"

namespace iplug::igraphics {

ICornerResizerControl::ICornerResizerControl(EUIResizerMode mode, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl({}),
      mode(mode),
      size(size),
      color(color),
      mouseOverColor(mouseOverColor),
      dragColor(dragColor) {}

void ICornerResizerControl::OnInit() {
  restoreWidth = GetUI()->Width();
  restoreHeight = GetUI()->Height();
  Reposition();
}

void ICornerResizerControl::Reposition() {
  const IGraphics& ui = *GetUI();
  // size is in screen units, so dividing by the draw scale keeps it the same on screen; 20 at
  // scale 2 is 10 points.
  const float side = size / ui.GetDrawScale();
  rect = {float(ui.Width()) - side, float(ui.Height()) - side, float(ui.Width()), float(ui.Height())};
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&) {
  const float scale = GetUI()->GetDrawScale();
  dragging = true;
  // At least 1, so the ratio in OnMouseDrag never divides by zero at the top-left corner.
  startX = std::max(x * scale, 1.f);
  startY = std::max(y * scale, 1.f);
  startScale = scale;
  SetDirty();
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) {
  dragging = false;
  SetDirty();
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
  if (mode != EUIResizerMode::Scale) return;
  IGraphics& ui = *GetUI();
  const float scale = ui.GetDrawScale();
  // The smaller ratio keeps the aspect. For example, a press at (400, 300) at scale 1 dragged to
  // (600, 330) gives min(1.5, 1.1), so scale 1.1; Resize keeps the size and clamps the scale.
  const float ratio = std::min(x * scale / startX, y * scale / startY);
  ui.Resize(ui.Width(), ui.Height(), startScale * ratio);
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {
  // Width and height as OnInit saw them, at scale 1.
  GetUI()->Resize(restoreWidth, restoreHeight, 1.f);
}

const IColor& ICornerResizerControl::CurrentColor() const {
  if (dragging) return dragColor;
  return IsMouseOver() ? mouseOverColor : color;
}

void ICornerResizerControl::Draw(IGraphics& graphics) {
  // A grip of three diagonal strokes filling the square.
  const IColor& stroke = CurrentColor();
  const float unit = rect.W() / 4.f;
  // 1.5 screen units thick at any draw scale.
  const float thickness = 1.5f / graphics.GetDrawScale();
  for (int i = 1; i <= 3; ++i)
    graphics.DrawLine(stroke, rect.R - unit * float(i), rect.B, rect.R, rect.B - unit * float(i), thickness);
}

}  // namespace iplug::igraphics
