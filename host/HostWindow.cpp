#include "host/HostWindow.h"

#include <cstdlib>

#include "host/HostError.h"

// Last: the X headers define macros (None, Bool, Status) that the others would trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Until the editor opens inside and the window takes its size.
constexpr unsigned kStartWidth = 320;
constexpr unsigned kStartHeight = 240;

}  // namespace

struct HostWindow::Connection {
  ~Connection() {
    if (window != 0) XDestroyWindow(display, window);
    if (display != nullptr) XCloseDisplay(display);
  }

  Display* display = nullptr;
  Window window = 0;
  Window child = 0;
  Atom protocols = 0;
  Atom deleteWindow = 0;
  bool open = true;
};

HostWindow::HostWindow(const std::string& title) : x(std::make_unique<Connection>()) {
  x->display = XOpenDisplay(nullptr);
  if (x->display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    throw HostError(std::string("--window needs an X display: ") + (name != nullptr && *name != '\0'
                                                                        ? std::string("cannot open ") + name
                                                                        : std::string("DISPLAY is not set")));
  }
  Display* display = x->display;
  const int screen = DefaultScreen(display);
  x->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kStartWidth, kStartHeight, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, x->window, title.c_str());
  // Closing the window asks; the host closes the editor first, then the window.
  x->protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  x->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, x->window, &x->deleteWindow, 1);
  // Structure: the window's own end; substructure: the editor's window resizing inside it.
  XSelectInput(display, x->window, StructureNotifyMask | SubstructureNotifyMask);
  XMapWindow(display, x->window);
  XFlush(display);
}

HostWindow::~HostWindow() = default;

uint64_t HostWindow::Id() const {
  return x->window;
}

void HostWindow::Follow(uint64_t child) {
  x->child = Window(child);
  XWindowAttributes attributes{};
  if (x->child != 0 && XGetWindowAttributes(x->display, x->child, &attributes))
    XResizeWindow(x->display, x->window, unsigned(attributes.width), unsigned(attributes.height));
  XFlush(x->display);
}

bool HostWindow::HandleEvents() {
  while (x->open && XPending(x->display) > 0) {
    XEvent event;
    XNextEvent(x->display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == x->protocols &&
        Atom(event.xclient.data.l[0]) == x->deleteWindow) {
      x->open = false;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == x->child) {
      XResizeWindow(x->display, x->window, unsigned(event.xconfigure.width),
                    unsigned(event.xconfigure.height));
      XFlush(x->display);
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == x->window) {
      // Gone by another client's hand: nothing left to show the editor in.
      x->window = 0;
      x->open = false;
    }
  }
  return x->open;
}
