// The value bubble: one per graphics object, drawn above everything, hidden until an action shows it.
#pragma once

#include <string>

#include "platform/igraphics/IControl.h"
#include "platform/iplug/Timer.h"

namespace iplug::igraphics {

class IBubbleControl final : public IControl {
 public:
  static constexpr float kMinWidth = 50.f;
  static constexpr float kMinHeight = 20.f;
  static constexpr float kPadding = 6.f;
  // How long a bubble that no held control keeps stays up, in milliseconds.
  static constexpr int kHoldMs = 1000;

  explicit IBubbleControl(const TextStyle& style = TextStyle());

  // User-interface thread: centred on the caller's top edge, standing above it, inside the editor.
  void Show(const IControl& caller, const std::string& text);
  void Hide();
  bool IsShowing() const { return showing; }
  // User-interface thread: whether it has stood kHoldMs on the timers' clock.
  bool HasStoodItsTime() const;
  const std::string& GetText() const { return text; }
  const TextStyle& GetStyle() const { return style; }

  // User-interface thread.
  void Draw(IGraphics& graphics) override;
  bool IsHit(float, float) const override { return false; }

 private:
  TextStyle style;
  std::string text;
  bool showing = false;
  iplug::Timer::Clock::time_point shownAt;
};

}  // namespace iplug::igraphics
