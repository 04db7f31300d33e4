// An initialised instance with its editor object opened off-screen into a recording view container, a
// gesture driver, and a clock of its own for the framework's timers.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/Timer.h"
#include "tests/editor/RecordingViewContainer.h"
#include "tests/plugin/TestInstance.h"

struct EditorHost : InstanceHolder {
  using Clock = iplug::Timer::Clock;

  explicit EditorHost(float screenScale = 1.f) : gui(iplug::CreateGuiObject()), driver(*gui, ExpectPosted) {
    gModuleInstance = win::CurrentModuleHandle();
    Initialise();
    container.screenScale = screenScale;
    EXPECT_EQ(gui->Initialize(parameters), AAX_SUCCESS);
  }
  ~EditorHost() { gui->DropReference(); }

  // The editor's timers start on the real clock as it opens: this clock catches up with them once, so that
  // however long the opening took, the next advance is measured from their start.
  void Open() {
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    clock = std::max(clock, Clock::now());
  }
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
