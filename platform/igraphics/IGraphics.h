// The graphics object of an open editor: its controls in draw order (the list, then the corner handle,
// then the bubble), its size and draw scale, the screen scale, mouse dispatch with hover tracking, fonts,
// and bitmaps fetched through one cache by name and scale. The drawing back end and the platform window
// are the subclasses'.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/igraphics/IBubbleControl.h"
#include "platform/igraphics/IControl.h"
#include "platform/igraphics/ICornerResizerControl.h"

namespace iplug::igraphics {

class IGraphics {
 public:
  // One FetchBitmap: how many scales it looked at before finding the image, the scale it found (0: none),
  // and whether that fetch decoded the image or took it from the cache.
  struct FetchRecord {
    std::string name;
    int targetScale;
    int lookups;
    int foundScale;
    bool decoded;
  };

  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // --- What a layout calls (user-interface thread, inside the editor's opening).

  // Keeps only the first handle of a graphics object.
  void AddCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                        const IColor& mouseOverColor, const IColor& dragColor, float size);
  // A one-frame bitmap control of the image's size at (0, 0), at the front of the control list.
  void AddBackground(const char* fileName);
  void SetHoverTracking(bool enable) { hoverTracking = enable; }
  virtual bool PlatformHasMultiTouch() const = 0;
  void SetMultiTouch(bool enable) { multiTouch = enable; }
  void AddBubble(const TextStyle& style = TextStyle());
  // The font as a module resource of type "TTF" (its file name upper-cased), else as a file; registered
  // under the id for every graphics object.
  bool AddFont(const char* fontID, const char* fileName);
  // Target scale 0: the smallest whole number not below the screen scale. Looks at the target scale, then 3
  // unless that was the target, then each lower scale down to 1 except the target; at each, the cache, a
  // module resource of type "PNG" (name upper-cased), then a file. A record without frames when none.
  BitmapRef FetchBitmap(const char* fileName, int frames, bool framesHorizontal = false, int targetScale = 0);
  // Takes ownership, binds the control, lets it initialise, appends it; returns the same control.
  IControl* AddControl(std::unique_ptr<IControl> control, int tag = kNoTag, const char* group = "");

  // --- Size and scale (user-interface thread).

  int Width() const { return width; }
  int Height() const { return height; }
  int FPS() const { return fps; }
  float GetDrawScale() const { return drawScale; }
  float GetScreenScale() const { return screenScale; }
  float GetMinScale() const { return minScale; }
  float GetMaxScale() const { return maxScale; }
  // The window in the host's units: points times the draw scale.
  int WindowWidth() const;
  int WindowHeight() const;
  // The draw scale is confined to half and twice the scale the object was made with. Runs the layout again
  // when the handle asked for it, and tells the delegate the new size.
  void Resize(int newWidth, int newHeight, float newScale);
  // The display's scale changed: every bitmap control fetches its image again; the layout does not run.
  void SetScreenScale(float scale);
  bool GetLayoutOnResize() const { return layoutOnResize; }
  bool GetHoverTracking() const { return hoverTracking; }
  bool GetMultiTouch() const { return multiTouch; }

  // --- Controls.

  int NControls() const { return int(controls.size()); }
  IControl* GetControl(int index) const { return controls[size_t(index)].get(); }
  ICornerResizerControl* GetCornerResizer() const { return cornerResizer.get(); }
  IBubbleControl* GetBubble() const { return bubble.get(); }
  IControl* GetCapturedControl() const { return captured; }
  IControl* GetMouseOverControl() const { return mouseOver; }
  // The delegate's push of a parameter's value to every control bound to it.
  void SetControlValueFromDelegate(int paramIdx, double normalized);
  // The bubble, placed for the caller.
  void ShowBubble(const IControl& caller, const std::string& text);
  void HideBubble();
  // User-interface thread, at each tick of the display timer: a bubble that no held control keeps (one a
  // wheel notch showed) goes by itself once it has stood its time.
  void OnIdle();

  // --- Mouse input, positions in points (user-interface thread: the window's events, a host's scripted
  // events). A press on a bound control is offered to the host first.

  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float notches);
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  // The topmost control at the position: the handle, then the list from the top.
  IControl* HitTest(float x, float y) const;
  // Pixels of the surface (points × draw scale × screen scale) to points.
  float PointsFromPixels(float pixels) const { return pixels / (drawScale * screenScale); }

  // --- Drawing (user-interface thread). The back end draws in points; controls call these from Draw.

  virtual void DrawBitmap(const BitmapRef& bitmap, const IRECT& bounds, int frame) = 0;
  virtual void FillRect(const IColor& color, const IRECT& bounds) = 0;
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float radius) = 0;
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float radius, float thickness) = 0;
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness) = 0;
  // Centred in the bounds.
  virtual void DrawText(const TextStyle& style, const std::string& text, const IRECT& bounds) = 0;
  // Width and height of the text in points; 0 when the font is not loaded.
  virtual IRECT MeasureText(const TextStyle& style, const std::string& text) const = 0;
  // Draws every control in order, then the handle, then the bubble.
  void DrawControls();
  // Something changed on screen since the last draw.
  bool IsDirty() const { return dirty; }
  void SetAllDirty() { dirty = true; }

  // User-interface thread: hides the pointer (a knob while dragged) or shows it again.
  virtual void HideMouseCursor(bool hide) { cursorHidden = hide; }
  bool IsCursorHidden() const { return cursorHidden; }

  // --- The platform window (user-interface thread). `parent` is the platform's; null: off-screen.
  virtual void* OpenWindow(void* parent) = 0;
  virtual void CloseWindow() = 0;
  // After the layout: touch input registered when the flag and a digitiser call for it.
  virtual void OnLayoutDone() {}

  IGEditorDelegate& GetDelegate() const { return delegate; }
  const std::vector<FetchRecord>& GetFetchRecords() const { return fetchRecords; }

 protected:
  // The bytes of a module resource of this name and type, else of the file; empty when neither exists.
  virtual std::vector<unsigned char> LoadResourceBytes(const std::string& resourceName,
                                                       const std::string& fileName,
                                                       const char* type) const = 0;
  // The back end's bitmap from encoded image bytes; null when they do not decode.
  virtual std::shared_ptr<const APIBitmap> DecodeBitmap(std::span<const unsigned char> bytes,
                                                        int resolution) = 0;
  // The window or surface follows the new size and scales.
  virtual void PlatformResize() {}

  friend class IControl;

 private:
  // A press or double-click: the control that takes it (captured, gesture begun), or null when none does,
  // the host took it, or it was a right-button press (a context menu, which none of ours offers).
  IControl* BeginPress(float x, float y, const IMouseMod& mod);
  void ReleaseCapture(float x, float y, const IMouseMod& mod);
  std::shared_ptr<const APIBitmap> FindOrLoadBitmap(const std::string& fileName, int scale, bool& decoded);

  IGEditorDelegate& delegate;
  int width;
  int height;
  int fps;
  float drawScale;
  float minScale;
  float maxScale;
  float screenScale = 1.f;
  bool hoverTracking = false;
  bool multiTouch = false;
  bool layoutOnResize = false;
  bool cursorHidden = false;
  bool dirty = true;
  std::vector<std::unique_ptr<IControl>> controls;
  std::unique_ptr<ICornerResizerControl> cornerResizer;
  std::unique_ptr<IBubbleControl> bubble;
  IControl* captured = nullptr;
  IControl* mouseOver = nullptr;
  float lastX = 0.f;
  float lastY = 0.f;
  std::vector<FetchRecord> fetchRecords;
};

}  // namespace iplug::igraphics
