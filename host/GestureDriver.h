// Mouse input as a host scripts it for an open editor, on the editor object's interface alone: each
// gesture as the editor's window would report it, positions in pixels of the editor's surface. Header
// only, so that the command-line host and the tests that stand in for a host share one sequence.
#pragma once

#include "platform/aax/AAX_IEffectGUI.h"

class GestureDriver {
 public:
  using Event = AAX_SEditorMouseEvent;
  // Told the result of every event posted; it may throw to stop the gesture.
  using ResultCheck = void (*)(AAX_Result);
  static constexpr int kDragSteps = 8;

  GestureDriver(AAX_IEffectGUI& gui, ResultCheck check) : gui(gui), check(check) {}

  void Press(float x, float y, uint32_t modifiers = 0, Event::Button button = Event::Button::Left) {
    Post({Event::Kind::Down, x, y, button, modifiers});
  }
  void Release(float x, float y, Event::Button button = Event::Button::Left) {
    Post({Event::Kind::Up, x, y, button});
  }
  void Move(float x, float y, uint32_t modifiers = 0) {
    Post({Event::Kind::Move, x, y, Event::Button::Left, modifiers});
  }

  void Click(float x, float y, uint32_t modifiers = 0) {
    Press(x, y, modifiers);
    Release(x, y);
  }
  // As the window reports one: press, release, double-click, release.
  void DoubleClick(float x, float y) {
    Click(x, y);
    Post({Event::Kind::DoubleClick, x, y});
    Release(x, y);
  }
  void RightClick(float x, float y) {
    Press(x, y, 0, Event::Button::Right);
    Release(x, y, Event::Button::Right);
  }
  // Press, move by (dx, dy) in even steps, release.
  void Drag(float x, float y, float dx, float dy, uint32_t modifiers = 0) {
    Press(x, y, modifiers);
    for (int step = 1; step <= kDragSteps; ++step)
      Move(x + dx * float(step) / kDragSteps, y + dy * float(step) / kDragSteps, modifiers);
    Release(x + dx, y + dy);
  }
  void Wheel(float x, float y, float notches, uint32_t modifiers = 0) {
    Post({Event::Kind::Wheel, x, y, Event::Button::Left, modifiers, notches});
  }

 private:
  void Post(const Event& event) { check(gui.PostMouseEvent(event)); }

  AAX_IEffectGUI& gui;
  ResultCheck check;
};
