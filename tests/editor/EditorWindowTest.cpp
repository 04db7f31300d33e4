// The editor in a real X11 window: an X server of its own (Xvfb), a host window, the editor's child window
// inside it, input through the X server (XTest), and a screenshot of the window compared with the
// off-screen drawing of the same state.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/editor/EditorHost.h"

// Last: the X headers define macros (None, Bool, Status) that the others would trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/editor/XServer.h"

namespace {

// Long enough for a slow sanitizer build on a busy machine; a wait that takes longer has hung.
constexpr auto kPatience = std::chrono::seconds(60);

// The host's user-interface loop until the condition holds: the editor's timers on the test's clock, a
// step of it each round, while the X server (another process) delivers the window's events in its time.
bool PumpUntil(EditorHost& host, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    host.clock.Advance(5);
    host.gui->TimerWakeup();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// What the X server shows of a window, as 0xRRGGBB words.
std::vector<uint32_t> Screenshot(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  std::vector<uint32_t> pixels;
  if (image == nullptr) return pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

std::vector<uint32_t> SurfacePixels(cairo_surface_t* surface) {
  std::vector<uint32_t> pixels;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
    for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
  }
  return pixels;
}

void WritePng(const std::vector<uint32_t>& pixels, int width, int height, const char* path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  auto* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y)
    std::copy_n(
        pixels.data() + size_t(y) * size_t(width), width,
        reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(cairo_image_surface_get_stride(surface))));
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, path);
  cairo_surface_destroy(surface);
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Running()) GTEST_SKIP() << "no X server could be started (Xvfb)";
    setenv("DISPLAY", server.Name().c_str(), 1);
    display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 1300, 0, 0, 0);
    XMapWindow(display, hostWindow);
    XSync(display, False);
    host = std::make_unique<EditorHost>();
    host->container.window = hostWindow;
    host->container.screenScale = 0.f;  // ask the display
    host->Open();
    child = Window(host->gui->GetNativeChildWindow());
    ASSERT_NE(child, 0u);
    ASSERT_TRUE(PumpUntil(*host, [&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable &&
             !host->Graphics().IsDirty();
    }));
  }
  void TearDown() override {
    if (host) host->Close();
    host.reset();
    if (display != nullptr) XCloseDisplay(display);
  }

  // Presses and releases of an X button over the point of the editor, through the X server. Sent in one
  // go, so that the server stamps two clicks a double-click apart however busy the machine is.
  void ClickThroughServer(float x, float y, unsigned int button = Button1, int clicks = 1) {
    int rootX = 0, rootY = 0;
    Window ignored;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), int(x), int(y), &rootX, &rootY,
                          &ignored);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
    for (int click = 0; click < clicks; ++click) {
      XTestFakeButtonEvent(display, button, True, 0);
      XTestFakeButtonEvent(display, button, False, 0);
    }
    XFlush(display);
  }

  XServer server;
  Display* display = nullptr;
  Window hostWindow = 0;
  Window child = 0;
  std::unique_ptr<EditorHost> host;
};

TEST_F(EditorWindow, TheChildWindowOpensInsideTheHostsWindowAtTheEditorsSize) {
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
  EXPECT_EQ(attributes.width, 259);
  EXPECT_EQ(attributes.height, 658);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, child, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, hostWindow);
}

TEST_F(EditorWindow, AClickThroughTheServerTurnsTheBypassSelectorOffAndTheWindowShowsIt) {
  const auto [x, y] = host->Centre(kBypass);
  ClickThroughServer(x, y);
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->Value(kBypass) == 0 && !host->Graphics().IsDirty(); }));
  XSync(display, False);
  const std::vector<uint32_t> shown = Screenshot(display, child, 259, 658);
  WritePng(shown, 259, 658, "window-screenshot.png");

  // The same state drawn off-screen by a second instance, and the state before the click.
  EditorHost offScreen;
  offScreen.SetValue(kBypass, 0);
  offScreen.Open();
  EXPECT_TRUE(shown == SurfacePixels(offScreen.Graphics().DrawToSurface()));
  offScreen.Click(kBypass);
  EXPECT_FALSE(shown == SurfacePixels(offScreen.Graphics().DrawToSurface()));
}

TEST_F(EditorWindow, AWheelNotchThroughTheServerStepsAKnob) {
  const auto [x, y] = host->Centre(kHighGain);
  ClickThroughServer(x, y, Button4);
  EXPECT_TRUE(PumpUntil(*host, [&] { return host->Value(kHighGain) == 2; }));
}

TEST_F(EditorWindow, TwoQuickClicksOnTheCornerHandleThroughTheServerAreADoubleClickThatRestoresScaleOne) {
  host->plugin->ResizeEditor(259, 658, 1.5f);
  ASSERT_TRUE(PumpUntil(*host, [&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, child, &attributes) && attributes.width == 388;
  }));
  ClickThroughServer(378, 977, Button1, 2);
  EXPECT_TRUE(PumpUntil(*host, [&] { return host->Graphics().GetDrawScale() == 1.f; }));
  EXPECT_TRUE(PumpUntil(*host, [&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, child, &attributes) && attributes.width == 259 &&
           attributes.height == 658;
  }));
}

TEST(EditorWindowWithoutServer, AnEditorWhoseWindowCannotOpenLeavesNothingOpenAndTheRememberedSizeAsItWas) {
  setenv("DISPLAY", ":nowhere", 1);
  EditorHost host;
  host.container.window = 1;
  EXPECT_NE(host.gui->SetViewContainer(&host.container), AAX_SUCCESS);
  EXPECT_FALSE(host.plugin->EditorIsOpen());
  EXPECT_EQ(host.plugin->GetUI(), nullptr);
  iplug::ChunkBuffer chunk;
  host.plugin->WriteEditorState(chunk);
  EXPECT_EQ(chunk.Size(), 12);
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + 12), std::vector<uint8_t>(12, 0));
}

}  // namespace
