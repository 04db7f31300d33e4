// The handle in the bottom-right corner that scales the whole editor: the same size on screen at any draw
// scale; a drag scales by the pointer's travel from the editor's top-left corner, a double-click restores
// the size the editor had when the handle was added, at scale 1.
#pragma once

#include "platform/igraphics/IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl final : public IControl {
 public:
  ICornerResizerControl(EUIResizerMode mode, float size, const IColor& color, const IColor& mouseOverColor,
                        const IColor& dragColor);

  // User-interface thread, all of them.
  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& graphics) override;

  // User-interface thread, after every resize: the handle keeps its size on screen.
  void Reposition();

  const IColor& CurrentColor() const;
  bool IsDragging() const { return dragging; }

 private:
  EUIResizerMode mode;
  float size;
  IColor color;
  IColor mouseOverColor;
  IColor dragColor;
  int restoreWidth = 0;
  int restoreHeight = 0;
  bool dragging = false;
  float startX = 0.f;  // pointer at the press, in unscaled window units (points × draw scale)
  float startY = 0.f;
  float startScale = 1.f;
};

}  // namespace iplug::igraphics
