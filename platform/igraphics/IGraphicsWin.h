// The platform's graphics object. Two surfaces: off-screen (a cairo image surface, for tests and
// snapshots), or an X11 child window inside a window of the host's, with mouse and wheel input and redraws
// timed for the frame rate. Images and the font are found through the module handle, else as files.
#pragma once

#include <memory>

#include "platform/igraphics/IGraphicsCairo.h"
#include "platform/iplug/Timer.h"
#include "platform/win/Windows.h"

namespace iplug::igraphics {

// What OpenWindow's `parent` points at. No parent, or window 0: off-screen. A screen scale of 0 asks the
// display (the X server's Xft.dpi over 96; 1 off-screen).
struct PlatformParent {
  unsigned long window = 0;  // the host's X11 window
  float screenScale = 0.f;
};

class IGraphicsWin final : public IGraphicsCairo {
 public:
  IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps, float scale);
  ~IGraphicsWin() override;

  // User-interface thread, from the delegate's opening: creates the surface (and the child window), takes
  // the screen scale and starts the display timer. Returns the child window (as a pointer-sized id), or
  // the surface when off-screen; null when the X server cannot be reached.
  void* OpenWindow(void* parent) override;
  // User-interface thread: stops the timer, destroys the window and the surface.
  void CloseWindow() override;
  // No digitiser is reported on this platform.
  bool PlatformHasMultiTouch() const override { return false; }
  // User-interface thread: the pointer hidden over the window while a knob is dragged.
  void HideMouseCursor(bool hide) override;

  // User-interface thread: the editor drawn now, into a PNG of the surface's pixel size. False with errno
  // 0 when nothing could be drawn, and with errno saying why when the file could not be written.
  bool DrawToPNG(const char* path);
  // User-interface thread: the editor drawn now; the surface's pixels (premultiplied ARGB words).
  cairo_surface_t* DrawToSurface();
  // The child window's X11 id; 0 when off-screen or closed.
  unsigned long ChildWindow() const;
  int SurfaceWidth() const;
  int SurfaceHeight() const;

  // The module whose resources hold the images and the font; set before the window opens.
  HINSTANCE moduleInstance = nullptr;

 protected:
  std::vector<unsigned char> LoadResourceBytes(const std::string& resourceName, const std::string& fileName,
                                               const char* type) const override;
  void PlatformResize() override;

 private:
  struct Window;

  // The display timer's tick: a bubble that has stood its time goes, then the window's events and a redraw
  // when something changed.
  void OnDisplayTick();

  std::unique_ptr<Window> window;
  std::unique_ptr<Timer> displayTimer;
};

}  // namespace iplug::igraphics
