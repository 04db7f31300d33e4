// An X server of a test's own (Xvfb), for the tests of real windows. Include it after every header that
// is not of X: the X headers define macros (None, Bool, Status) that others would trip over.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// An Xvfb server on a free display, stopped with the object. Display numbers start from one of this
// process's own, so that tests run side by side do not race for one; a server that finds its number
// taken exits, and the next number is tried.
class XServer {
 public:
  // How long a server may take to accept connections on a busy machine before its number is given up.
  static constexpr auto kStartPatience = std::chrono::seconds(30);

  XServer() {
    const int first = 100 + int(getpid() % 500) * 4;
    for (int number = first; number < first + 8 && display.empty(); ++number)
      Start(":" + std::to_string(number));
  }
  ~XServer() { Stop(); }
  bool Running() const { return !display.empty(); }
  const std::string& Name() const { return display; }

 private:
  void Start(const std::string& name) {
    pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x1400x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      if (Display* probe = XOpenDisplay(name.c_str())) {
        XCloseDisplay(probe);
        display = name;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  pid_t pid = -1;
  std::string display;
};
