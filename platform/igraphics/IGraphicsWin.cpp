/*
 * Puts the cairo back end in an X11 child window of the host's window, or off-screen when there is
 * no parent window. An RGB24 cairo image surface sized from points times both scales serves as the
 * back buffer. A display timer at the editor's frame rate runs OnIdle, drains pending X events
 * into the mouse methods, and, when the editor is dirty, renders and copies the buffer to the
 * window with XPutImage. Off-screen, rendering happens only through DrawToSurface or DrawToPNG.
 * Resources come from the module through FindResourceA, else from files.
 */
#include "platform/igraphics/IGraphicsWin.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win/Resources.h"

namespace iplug::igraphics {

namespace {

constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;  // pixels

// The display's scale from the X resource database, as desktops set it: Xft.dpi over 96.
float DisplayScale(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.f;
  float scale = 1.f;
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    const float dpi = std::strtof(value.addr, nullptr);
    if (dpi > 0.f) scale = dpi / 96.f;
  }
  XrmDestroyDatabase(database);
  return scale;
}

IMouseMod ModFromState(unsigned int state) {
  IMouseMod mod;
  mod.L = (state & Button1Mask) != 0;
  mod.M = (state & Button2Mask) != 0;
  mod.R = (state & Button3Mask) != 0;
  mod.S = (state & ShiftMask) != 0;
  mod.C = (state & ControlMask) != 0;
  mod.A = (state & Mod1Mask) != 0;
  return mod;
}

// The modifiers of a press or release: the keys held, and the event's own button only.
IMouseMod ModForButton(unsigned int state, unsigned int button) {
  IMouseMod mod = ModFromState(state);
  mod.L = button == Button1;
  mod.M = button == Button2;
  mod.R = button == Button3;
  return mod;
}

}  // namespace

// Owns the surface and the X resources of one open window; the last press is kept for double-click
// detection.
struct IGraphicsWin::Window {
  cairo_surface_t* surface = nullptr;
  Display* display = nullptr;
  ::Window child = 0;
  GC gc = nullptr;
  Cursor blankCursor = 0;
  unsigned int lastPressButton = 0;
  Time lastPressTime = 0;
  int lastPressX = 0;
  int lastPressY = 0;

  // Frees the X objects in reverse order of creation, then closes the display connection they
  // belong to.
  ~Window() {
    if (surface != nullptr) cairo_surface_destroy(surface);
    if (display == nullptr) return;
    if (blankCursor != 0) XFreeCursor(display, blankCursor);
    if (gc != nullptr) XFreeGC(display, gc);
    if (child != 0) XDestroyWindow(display, child);
    XCloseDisplay(display);
  }
};

IGraphicsWin::IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
    : IGraphicsCairo(delegate, width, height, fps, scale) {}

IGraphicsWin::~IGraphicsWin() {
  CloseWindow();
}

// Points times draw and screen scale, for example 300 × 1.5 × 2 = 900, and at least 1 so cairo
// gets a usable size.
int IGraphicsWin::SurfaceWidth() const {
  return std::max(1, WholeSize(double(float(Width()) * PixelScale())));
}
int IGraphicsWin::SurfaceHeight() const {
  return std::max(1, WholeSize(double(float(Height()) * PixelScale())));
}

unsigned long IGraphicsWin::ChildWindow() const {
  return window ? window->child : 0;
}

void* IGraphicsWin::OpenWindow(void* parent) {
  const auto* host = static_cast<const PlatformParent*>(parent);
  auto opened = std::make_unique<Window>();
  // Screen scale: the host's when positive, otherwise Xft.dpi when a display is open, otherwise 1.
  float screenScale = host != nullptr ? host->screenScale : 0.f;
  if (host != nullptr && host->window != 0) {
    opened->display = XOpenDisplay(nullptr);
    // A failed display connection returns null and leaves no window set.
    if (opened->display == nullptr) return nullptr;
    if (screenScale <= 0.f) screenScale = DisplayScale(opened->display);
  }
  // Set before the child window is created, because SurfaceWidth and SurfaceHeight depend on it.
  SetScreenScale(screenScale > 0.f ? screenScale : 1.f);
  window = std::move(opened);
  if (window->display != nullptr) {
    Display* display = window->display;
    window->child =
        XCreateSimpleWindow(display, host->window, 0, 0, unsigned(SurfaceWidth()), unsigned(SurfaceHeight()),
                            0, 0, BlackPixel(display, DefaultScreen(display)));
    XSelectInput(display, window->child,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                     LeaveWindowMask | StructureNotifyMask);
    window->gc = XCreateGC(display, window->child, 0, nullptr);
    // A 1×1 bitmap with no bits set, used as both the source and the mask, gives a cursor with no
    // visible pixels.
    static char emptyBits[1] = {0};
    Pixmap empty = XCreateBitmapFromData(display, window->child, emptyBits, 1, 1);
    XColor black{};
    window->blankCursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    XMapWindow(display, window->child);
    XFlush(display);
  }
  // Creates the back-buffer surface at the current size, which also covers the off-screen case.
  PlatformResize();
  // The period is 1000 / fps in milliseconds, e.g. 16 at 60 fps. An fps of 0 counts as 1, and
  // rates above 1000 are held at 1 ms.
  displayTimer =
      Timer::Create([this](Timer&) { OnDisplayTick(); }, uint32_t(std::max(1, 1000 / std::max(FPS(), 1))));
  // The platform handle: the X window id as a pointer, or the surface when off-screen.
  if (window->child != 0) return reinterpret_cast<void*>(uintptr_t(window->child));
  return window->surface;
}

void IGraphicsWin::CloseWindow() {
  // The timer goes first so that no tick runs against a window that has been freed.
  displayTimer.reset();
  window.reset();
}

void IGraphicsWin::PlatformResize() {
  if (!window) return;
  const int w = SurfaceWidth();
  const int h = SurfaceHeight();
  // The surface is rebuilt only when the pixel size changed; the redraw is forced in either case.
  if (window->surface == nullptr || cairo_image_surface_get_width(window->surface) != w ||
      cairo_image_surface_get_height(window->surface) != h) {
    if (window->surface != nullptr) cairo_surface_destroy(window->surface);
    window->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  if (window->child != 0) {
    XResizeWindow(window->display, window->child, unsigned(w), unsigned(h));
    XFlush(window->display);
  }
  SetAllDirty();
}

void IGraphicsWin::HideMouseCursor(bool hide) {
  // The base records the flag even when there is no window to apply it to.
  IGraphicsCairo::HideMouseCursor(hide);
  if (!window || window->child == 0) return;
  if (hide)
    XDefineCursor(window->display, window->child, window->blankCursor);
  else
    XUndefineCursor(window->display, window->child);
  XFlush(window->display);
}

cairo_surface_t* IGraphicsWin::DrawToSurface() {
  if (!window || window->surface == nullptr) return nullptr;
  RenderInto(window->surface);
  return window->surface;
}

namespace {

// The PNG's bytes into a file, keeping the reason of the first write that failed.
struct PngFile {
  int descriptor;
  int error = 0;

  // Loops over partial writes and retries when a signal interrupts one. A write of 0 bytes counts
  // as EIO, so the first failure's reason is kept.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto& file = *static_cast<PngFile*>(closure);
    while (length > 0) {
      const ssize_t written = write(file.descriptor, data, length);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        file.error = written < 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      data += written;
      length -= unsigned(written);
    }
    return CAIRO_STATUS_SUCCESS;
  }
};

}  // namespace

bool IGraphicsWin::DrawToPNG(const char* path) {
  cairo_surface_t* surface = DrawToSurface();
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // errno 0 tells the caller that no surface could be drawn, as opposed to a file error.
    errno = 0;
    return false;
  }
  PngFile file{open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.descriptor < 0) return false;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, PngFile::Write, &file);
  // A failure on close counts only when no write failed earlier.
  if (close(file.descriptor) != 0 && file.error == 0) file.error = errno;
  if (status == CAIRO_STATUS_SUCCESS && file.error == 0) return true;
  errno = file.error;  // 0 when the encoding failed, not the file
  return false;
}

void IGraphicsWin::OnDisplayTick() {
  OnIdle();
  if (!window || window->display == nullptr) return;
  Display* display = window->display;
  // The loop also checks the window because an event handler can close it.
  while (window && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case ButtonPress: {
        const XButtonEvent& press = event.xbutton;
        const float x = PointsFromPixels(float(press.x)), y = PointsFromPixels(float(press.y));
        // Buttons 4 and 5 are the wheel, one notch up or down per event; higher buttons are
        // ignored.
        if (press.button == Button4 || press.button == Button5) {
          OnMouseWheel(x, y, ModFromState(press.state), press.button == Button4 ? 1.f : -1.f);
          break;
        }
        if (press.button > Button3) break;
        // A double click is the same button again within 400 ms and 4 pixels. It resets the stored
        // button, so presses at 1000, 1300 and 1500 ms give a press, a double click and then a new
        // press.
        const bool isDouble = press.button == window->lastPressButton &&
                              press.time - window->lastPressTime <= kDoubleClickMs &&
                              std::abs(press.x - window->lastPressX) <= kDoubleClickSlop &&
                              std::abs(press.y - window->lastPressY) <= kDoubleClickSlop;
        window->lastPressButton = isDouble ? 0 : press.button;
        window->lastPressTime = press.time;
        window->lastPressX = press.x;
        window->lastPressY = press.y;
        if (isDouble)
          OnMouseDblClick(x, y, ModForButton(press.state, press.button));
        else
          OnMouseDown(x, y, ModForButton(press.state, press.button));
        break;
      }
      case ButtonRelease:
        if (event.xbutton.button <= Button3)
          OnMouseUp(PointsFromPixels(float(event.xbutton.x)), PointsFromPixels(float(event.xbutton.y)),
                    ModForButton(event.xbutton.state, event.xbutton.button));
        break;
      case MotionNotify: {
        const XMotionEvent& motion = event.xmotion;
        const float x = PointsFromPixels(float(motion.x)), y = PointsFromPixels(float(motion.y));
        // Motion with any of the first three buttons held is a drag; otherwise it is a hover.
        if ((motion.state & (Button1Mask | Button2Mask | Button3Mask)) != 0)
          OnMouseDrag(x, y, ModFromState(motion.state));
        else
          OnMouseOver(x, y, ModFromState(motion.state));
        break;
      }
      case LeaveNotify:
        OnMouseOut();
        break;
      case Expose:
        SetAllDirty();
        break;
      default:
        break;
    }
  }
  // Redrawn only when something is marked dirty, for example by Expose or PlatformResize.
  if (!window || !IsDirty()) return;
  RenderInto(window->surface);
  const int w = cairo_image_surface_get_width(window->surface);
  const int h = cairo_image_surface_get_height(window->surface);
  const int screen = DefaultScreen(display);
  // The surface's 32-bit words are the 24-bit TrueColor visual's pixels.
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)), ZPixmap,
                   0, reinterpret_cast<char*>(cairo_image_surface_get_data(window->surface)), unsigned(w),
                   unsigned(h), 32, cairo_image_surface_get_stride(window->surface));
  // bitmap_pad 32 and the surface's stride make each row of the image match the surface's rows.
  if (image != nullptr) {
    XPutImage(display, window->child, window->gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
    image->data = nullptr;  // the surface's memory, not the image's
    XDestroyImage(image);
  }
  XFlush(display);
}

std::vector<unsigned char> IGraphicsWin::LoadResourceBytes(const std::string& resourceName,
                                                           const std::string& fileName,
                                                           const char* type) const {
  // The module resource of that name and type comes first; its bytes are copied out. Otherwise the
  // whole file is read, or an empty vector results when it cannot be opened.
  if (HRSRC resource = FindResourceA(moduleInstance, resourceName.c_str(), type)) {
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(moduleInstance, resource)));
    if (bytes != nullptr) return {bytes, bytes + SizeofResource(moduleInstance, resource)};
  }
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return {};
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace iplug::igraphics
