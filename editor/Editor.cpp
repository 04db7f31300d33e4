/*
 * Builds the Windows drawing context for the plugin's editor and fills it from a table of
 * controls. NewGraphicsContext creates the context and hands it the module instance, and
 * CreateEditorGraphics calls it with the plugin's editor size and the fixed rate and scale.
 * LayoutEditor adds the resizer, background, hover tracking, bubble and font, then turns each
 * kControlTable row into a knob or switch bound to that row's parameter.
 */
#include "editor/Editor.h"

#include "platform/igraphics/IGraphicsWin.h"
#include "plugin/Factory.h"

using namespace iplug::igraphics;

namespace {

// The corner handle is faint black at rest and opaque black when hovered or dragged.
constexpr IColor kHandleColor{10, 0, 0, 0};
constexpr IColor kHandleMouseOverColor{255, 0, 0, 0};
constexpr IColor kHandleDragColor{255, 0, 0, 0};
constexpr float kHandleSize = 20.f;

std::unique_ptr<IControl> MakeControl(const ControlRow& row, const BitmapRef& bitmap) {
  // Any kind other than kKnob becomes a two-state-style bitmap switch.
  if (row.kind == ControlRow::kKnob)
    return std::make_unique<IBKnobControl>(row.x, row.y, bitmap, row.param, EDirection::Vertical,
                                           kKnobGearing);
  return std::make_unique<IBSwitchControl>(row.x, row.y, bitmap, row.param);
}

}  // namespace

// Each row gives image, frame count, kind, parameter, x, y and whether dragging shows a value
// bubble.
const std::array<ControlRow, 10> kControlTable = {{
    {"LEVEL.png", 21, ControlRow::kKnob, kLevel, 51, 380, true},
    {"OUT.png", 61, ControlRow::kKnob, kOutput, 100, 563, true},
    {"HF.png", 4, ControlRow::kKnob, kHighGain, 139, 169, true},
    {"LF.png", 3, ControlRow::kKnob, kLowGain, 60, 169, true},
    {"SWH.png", 2, ControlRow::kSwitch, kBypass, 112, 15, false},
    {"SWV.png", 2, ControlRow::kSwitch, kPhaseInvert, 156, 297, false},
    {"SWV.png", 2, ControlRow::kSwitch, kPad, 114, 297, false},
    {"SWV.png", 2, ControlRow::kSwitch, kSaturationCurve, 72, 297, false},
    {"GAIN.png", 2, ControlRow::kSwitch, kGain, 98, 82, true},
    {"OVER.png", 2, ControlRow::kSwitch, kOversampling, 80, 247, true},
}};

IGraphics* NewGraphicsContext(IGEditorDelegate& delegate, int width, int height, int fps, float scale) {
  auto* graphics = new IGraphicsWin(delegate, width, height, fps, scale);
  // Set before returning, so the handle is in place before LayoutEditor loads any bitmaps.
  graphics->moduleInstance = gModuleInstance;
  return graphics;
}

IGraphics* CreateEditorGraphics(KAVR& plugin) {
  return NewGraphicsContext(plugin, plugin.GetEditorWidth(), plugin.GetEditorHeight(), kEditorFPS,
                            kEditorScale);
}

void LayoutEditor(IGraphics* graphics) {
  graphics->AddCornerResizer(EUIResizerMode::Scale, false, kHandleColor, kHandleMouseOverColor,
                             kHandleDragColor, kHandleSize);
  graphics->AddBackground("BG.png");
  graphics->SetHoverTracking(true);
  graphics->SetMultiTouch(graphics->PlatformHasMultiTouch());
  graphics->AddBubble(TextStyle());
  graphics->AddFont("Roboto-Regular", "Roboto-Regular.ttf");
  for (const ControlRow& row : kControlTable) {
    // The frame count splits the strip, e.g. 21 knob positions for LEVEL or 2 states for a switch.
    const BitmapRef bitmap = graphics->FetchBitmap(row.image, row.frames, false, 0);
    IControl* control = graphics->AddControl(MakeControl(row, bitmap), kNoTag, "");
    if (row.bubble) control->actionFunction = BubbleAboveAction;
  }
}
