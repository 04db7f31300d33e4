// The plug-in's editor: the graphics object it is drawn on, and the layout of the background, the bubble,
// the corner handle and the ten bitmap controls bound to the parameters by index.
#pragma once

#include <array>

#include "platform/igraphics/IGraphics.h"
#include "plugin/KAVR.h"

// One row of the control table: image strip, frames, kind, parameter, position, and whether changes
// show the value bubble.
struct ControlRow {
  enum Kind { kKnob, kSwitch };
  const char* image;
  int frames;
  Kind kind;
  ParamIndex param;
  float x;
  float y;
  bool bubble;
};

extern const std::array<ControlRow, 10> kControlTable;

inline constexpr int kEditorFPS = 60;
inline constexpr float kEditorScale = 1.f;
inline constexpr double kKnobGearing = 4.0;

// User-interface thread, inside the editor's opening: a new graphics object for the delegate, with the
// module's handle for its images and font. The caller takes ownership.
iplug::igraphics::IGraphics* NewGraphicsContext(iplug::igraphics::IGEditorDelegate& delegate, int width,
                                                int height, int fps, float scale);

// The framework's graphics factory, bound to the plug-in instance that owns it.
iplug::igraphics::IGraphics* CreateEditorGraphics(KAVR& plugin);

// The framework's layout function: fills a graphics object that has no controls and whose window has just
// opened. Tests no result.
void LayoutEditor(iplug::igraphics::IGraphics* graphics);
