// The host's side of an open editor for tests: an initialised instance, its editor object opened
// off-screen into a recording view container, a gesture driver that scripts mouse input in surface pixels
// the way the command-line host does, and a clock of its own for the framework's timers.
#pragma once

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/Timer.h"
#include "tests/plugin/TestInstance.h"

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
  void BeginParameterGesture(AAX_CParamID identifier) override { gestures.push_back(std::string("begin ") + identifier); }
  void EndParameterGesture(AAX_CParamID identifier) override { gestures.push_back(std::string("end ") + identifier); }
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
  void Move(float x, float y, uint32_t modifiers = 0) { Post({Event::Kind::Move, x, y, Event::Button::Left, modifiers}); }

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

struct EditorHost : InstanceHolder {
  using Clock = iplug::Timer::Clock;

  explicit EditorHost(float screenScale = 1.f) : gui(iplug::CreateGuiObject()), driver(*gui) {
    gModuleInstance = win::CurrentModuleHandle();
    Initialise();
    container.screenScale = screenScale;
    EXPECT_EQ(gui->Initialize(parameters), AAX_SUCCESS);
  }
  ~EditorHost() { gui->DropReference(); }

  void Open() { ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS); }
  void Close() { ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS); }

  iplug::igraphics::IGraphicsWin& Graphics() const {
    return *static_cast<iplug::igraphics::IGraphicsWin*>(plugin->GetUI());
  }
  // The control bound to the parameter (each is bound to one).
  iplug::igraphics::IBitmapControl& Control(ParamIndex param) const {
    auto& graphics = Graphics();
    for (int i = 0; i < graphics.NControls(); ++i)
      if (graphics.GetControl(i)->GetParamIdx() == param)
        return *static_cast<iplug::igraphics::IBitmapControl*>(graphics.GetControl(i));
    ADD_FAILURE() << "no control for parameter " << param;
    return *static_cast<iplug::igraphics::IBitmapControl*>(graphics.GetControl(0));
  }
  int Frame(ParamIndex param) const { return Control(param).ShownFrame(); }
  double Value(ParamIndex param) const { return plugin->GetParam(param)->Value(); }
  // Centre of the control bound to the parameter, in surface pixels.
  std::pair<float, float> Centre(ParamIndex param) const {
    const auto& rect = Control(param).GetRECT();
    const float scale = Graphics().GetDrawScale() * Graphics().GetScreenScale();
    return {rect.MW() * scale, rect.MH() * scale};
  }
  void Click(ParamIndex param, uint32_t modifiers = 0) {
    const auto [x, y] = Centre(param);
    driver.Click(x, y, modifiers);
  }
  const iplug::igraphics::IBubbleControl& Bubble() const { return *Graphics().GetBubble(); }

  // The framework's timers as the host's idle loop runs them, on a clock that moves only here.
  void AdvanceTimers(int milliseconds) {
    clock += std::chrono::milliseconds(milliseconds);
    iplug::Timer::ProcessTimers(clock);
  }

  RecordingViewContainer container;
  AAX_IEffectGUI* gui;
  GestureDriver driver;
  Clock::time_point clock = Clock::now();
};
