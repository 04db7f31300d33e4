// `editor --window` under an X server of the test's own: the host's window appears with the editor inside
// it at the editor's size, a close request (as a window manager sends it) ends the run, and what the run
// prints and saves afterwards holds what was played on the editor.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/host/EditorOutput.h"
#include "tests/host/HostFixture.h"

// Last: the X headers define macros (None, Bool, Status) that the others would trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/editor/XServer.h"

namespace {

// Long enough for a slow sanitizer build on a busy machine to map a window; a run that takes longer has
// hung.
constexpr auto kPatience = std::chrono::seconds(60);

struct WindowSize {
  int width, height;
  bool operator==(const WindowSize&) const = default;
};

class HostWindowTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (!server.Running()) GTEST_SKIP() << "no X server could be started (Xvfb), so no window to test";
    setenv("DISPLAY", server.Name().c_str(), 1);
    display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
    HostTest::TearDown();
  }

  // The top-level window of that name, once its one child (the editor's window) is mapped at the size;
  // 0 when none shows up in time.
  Window WaitForWindow(const char* name, WindowSize size) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      for (Window window : Children(DefaultRootWindow(display))) {
        char* title = nullptr;
        const bool named = XFetchName(display, window, &title) != 0 && std::string(title) == name;
        if (title != nullptr) XFree(title);
        const std::vector<Window> inside = Children(window);
        if (named && inside.size() == 1 && Size(window) == size && Size(inside[0]) == size &&
            Mapped(inside[0]))
          return window;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // What a window manager sends when the user closes the window.
  void RequestClose(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }

  // Whether the started run ends in time; one that does not is stopped.
  static bool EndsInTime(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      siginfo_t info{};
      if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    return false;
  }

  std::vector<Window> Children(Window window) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
      found.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return found;
  }
  WindowSize Size(Window window) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return {0, 0};
    return {attributes.width, attributes.height};
  }
  bool Mapped(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  XServer server;
  Display* display = nullptr;
};

TEST_F(HostWindowTest, TheWindowShowsTheEditorUntilTheUserClosesItAndTheRunThenEndsWithWhatWasPlayed) {
  struct WindowCase {
    const char* what;
    std::vector<std::string> options;
    WindowSize size;
    EditorPrefix prefix;
    double bypass;
  };
  const WindowCase cases[] = {
      {"as it opens", {}, {259, 658}, {259, 658, 1.f}, 1},
      {"after a click on Bypass and the corner handle dragged to 1.5",
       {"--click", "128,31", "--resize-drag", "250,650,125,325"},
       {388, 987},
       {259, 658, 1.5f},
       0},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"editor", KAVR_MODULE, "--window", "--state-out", "saved.chunk"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const pid_t child = Start(args);
    ASSERT_GT(child, 0);

    const Window window = WaitForWindow("KAVR", c.size);
    EXPECT_NE(window, 0u) << "no window of the editor's size";
    if (window != 0) RequestClose(window);
    EXPECT_TRUE(EndsInTime(child)) << "still running after the close request";
    const HostRun run = Finish(child);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(PrintedValues(run.out).at("7"), c.bypass);
    EXPECT_EQ(ChunkPrefix(ReadBytes(folder / "saved.chunk")), c.prefix);
  }
}

}  // namespace
