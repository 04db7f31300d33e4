// The host's side of an open editor, on the editor object's interfaces alone: a view container that
// records what the editor tells the host, and a gesture driver that scripts mouse input in surface pixels
// the way the command-line host does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/aax/AAX_IEffectGUI.h"

struct RecordingViewContainer final : AAX_IViewContainer {
  uint64_t window = 0;
  float screenScale = 1.f;
  bool takePresses = false;
  std::vector<std::pair<std::string, uint32_t>> offeredPresses;
  std::vector<std::string> gestures;  // "begin 5", "end 5"
  std::vector<std::pair<float, float>> sizes;

  uint64_t GetNativeWindow() const override { return window; }
  float GetScreenScale() const override { return screenScale; }
  AAX_CBoolean HandleParameterMouseDown(AAX_CParamID identifier, uint32_t modifiers) override {
    offeredPresses.emplace_back(identifier, modifiers);
    return takePresses;
  }
  void BeginParameterGesture(AAX_CParamID identifier) override {
    gestures.push_back(std::string("begin ") + identifier);
  }
  void EndParameterGesture(AAX_CParamID identifier) override {
    gestures.push_back(std::string("end ") + identifier);
  }
  void SetViewSize(float width, float height) override { sizes.emplace_back(width, height); }
};

// Mouse input as a host scripts it: positions in pixels of the editor's surface.
class GestureDriver {
 public:
  using Event = AAX_SEditorMouseEvent;
  static constexpr int kDragSteps = 8;

  explicit GestureDriver(AAX_IEffectGUI& gui) : gui(gui) {}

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
  void Post(const Event& event) { EXPECT_EQ(gui.PostMouseEvent(event), AAX_SUCCESS); }

  AAX_IEffectGUI& gui;
};
