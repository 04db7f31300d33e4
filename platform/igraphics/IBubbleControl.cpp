/*
 * Draws a rounded box of text that an action places above a control. It hides on release or once
 * its hold time passes. Its IsHit is false, so it never takes the pointer.
 */
#include "platform/igraphics/IBubbleControl.h"

#include <algorithm>

#include "platform/igraphics/IGraphics.h"

namespace iplug::igraphics {

namespace {

constexpr IColor kBubbleFill{235, 250, 248, 240};
constexpr IColor kBubbleFrame{255, 20, 20, 20};
constexpr float kCornerRadius = 4.f;

}  // namespace

// Starts with an empty rectangle and no parameter; Show gives it its place and size.
IBubbleControl::IBubbleControl(const TextStyle& style) : IControl({}), style(style) {}

void IBubbleControl::Show(const IControl& caller, const std::string& newText) {
  text = newText;
  const IRECT textSize = GetUI()->MeasureText(style, text);
  // Box size is the text plus padding, never below 50 by 20. For example, text 30 by 12 gives 50
  // by 20, and text 80 by 12 gives 92 by 20.
  const float w = std::max(kMinWidth, textSize.W() + 2.f * kPadding);
  const float h = std::max(kMinHeight, textSize.H() + kPadding);
  const IRECT& target = caller.GetRECT();
  const float editorW = float(GetUI()->Width());
  // Centred on the caller, then kept inside the editor's width. A box wider than the editor gets
  // an upper bound of 0 and sits at the left edge.
  const float left = std::clamp(target.MW() - w / 2.f, 0.f, std::max(0.f, editorW - w));
  // Stands on the caller's top edge, but never above the editor's top.
  const float top = std::max(0.f, target.T - h);
  rect = {left, top, left + w, top + h};
  showing = true;
  // Start of the hold time that OnIdle checks through HasStoodItsTime.
  shownAt = Timer::Now();
  SetDirty();
}

bool IBubbleControl::HasStoodItsTime() const {
  return showing && Timer::Now() - shownAt >= std::chrono::milliseconds(kHoldMs);
}

void IBubbleControl::Hide() {
  if (!showing) return;
  showing = false;
  SetDirty();
}

void IBubbleControl::Draw(IGraphics& graphics) {
  if (!showing) return;
  graphics.FillRoundRect(kBubbleFill, rect, kCornerRadius);
  graphics.DrawRoundRect(kBubbleFrame, rect, kCornerRadius, 1.f);
  graphics.DrawText(style, text, rect);
}

}  // namespace iplug::igraphics
