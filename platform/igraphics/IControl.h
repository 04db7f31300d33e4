// The editor's controls: the base with its rectangle, parameter binding, value and action, and the bitmap
// controls (background, knob, switch) whose frame shows the value.
#pragma once

#include <functional>
#include <string>

#include "platform/igraphics/IGraphicsStructs.h"

namespace iplug {
class IParam;
}

namespace iplug::igraphics {

class IGraphics;
class IGEditorDelegate;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;

class IControl {
 public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // User-interface thread, from the graphics object's draw: draws into its current context.
  virtual void Draw(IGraphics& graphics) = 0;

  // User-interface thread, from the graphics object's mouse dispatch; positions in points. The defaults
  // ignore the event.
  virtual void OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, float /*notches*/) {}
  // User-interface thread, with hover tracking on and no button held.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // User-interface thread, on a right-button press: whether the control opened a menu. None of ours does.
  virtual bool OnContextMenu(float /*x*/, float /*y*/) { return false; }
  // User-interface thread, once the graphics object has taken the control over.
  virtual void OnInit() {}
  // User-interface thread, when the screen scale changed: fetch images again for the new scale.
  virtual void OnRescale() {}
  virtual bool IsHit(float x, float y) const { return rect.Contains(x, y); }

  // User-interface thread: a value pushed by the framework (opening, automation, restore). Runs no action
  // and informs nobody; ignored while the pointer holds this control.
  void SetValueFromDelegate(double normalized);
  // User-interface thread: a change the user made. The value goes to the parameter (set, host informed,
  // OnParamChange), then the action runs.
  void SetValueFromUserInput(double normalized);

  double GetValue() const { return value; }
  int GetParamIdx() const { return paramIdx; }
  const IParam* GetParam() const;
  const IRECT& GetRECT() const { return rect; }
  void SetRECT(const IRECT& bounds) { rect = bounds; }
  int GetTag() const { return tag; }
  const std::string& GetGroup() const { return group; }
  bool IsMouseOver() const { return mouseIsOver; }
  IGraphics* GetUI() const { return graphics; }
  IGEditorDelegate* GetDelegate() const { return delegate; }

  // The graphics object's AddControl, before OnInit.
  void Attach(IGraphics& owner, IGEditorDelegate& editorDelegate, int newTag, const char* newGroup);

  // Runs after every change the user makes on this control, once the value has gone to the parameter.
  IActionFunction actionFunction;

 protected:
  void SetDirty();

  IRECT rect;
  int paramIdx;
  double value = 0.0;

 private:
  int tag = kNoTag;
  std::string group;
  bool mouseIsOver = false;
  IGraphics* graphics = nullptr;
  IGEditorDelegate* delegate = nullptr;
};

// A control that shows one frame of an image strip: frame 1 below two frames, else the frame nearest the
// value. Its rectangle is one frame at (x, y). The background is one of these, bound to no parameter.
class IBitmapControl : public IControl {
 public:
  IBitmapControl(float x, float y, const BitmapRef& bitmap, int paramIdx = kNoParameter);

  // User-interface thread.
  void Draw(IGraphics& graphics) override;
  // User-interface thread: the strip fetched again for the new screen scale, same name and frames.
  void OnRescale() override;

  // The frame the value shows, counted from 1.
  int ShownFrame() const;
  const BitmapRef& GetBitmap() const { return bitmap; }

 protected:
  BitmapRef bitmap;
};

// A knob over an image strip: dragging moves the value by the pointer's travel over (height × gearing),
// ten times finer with shift or control; the wheel moves it; the pointer is hidden while dragging.
class IBKnobControl : public IBitmapControl {
 public:
  IBKnobControl(float x, float y, const BitmapRef& bitmap, int paramIdx,
                EDirection direction = EDirection::Vertical, double gearing = 4.0);

  // User-interface thread, all four.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float notches) override;

 private:
  // The value quantised as the bound parameter holds it (whole steps for a stepped one).
  double Quantised(double normalized) const;

  EDirection direction;
  double gearing;
  double dragValue = 0.0;  // unquantised, so that slow drags still cross steps
};

// A switch over an image strip: a left or middle press steps the value by 1 / (frames - 1), past 1 back to 0;
// a double-click counts as one more press.
class IBSwitchControl : public IBitmapControl {
 public:
  IBSwitchControl(float x, float y, const BitmapRef& bitmap, int paramIdx);

  // User-interface thread, all three.
  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;

  int NumStates() const { return numStates; }

 private:
  int numStates = 2;
};

// The framework's action that shows the bound parameter's display string in the bubble above the control.
void BubbleAboveAction(IControl* caller);

}  // namespace iplug::igraphics
