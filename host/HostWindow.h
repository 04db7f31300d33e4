// The host's own top-level X11 window, for an editor to open into and a person to use until they close
// it. Only the user-interface thread touches it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class HostWindow {
 public:
  // Maps the window; throws HostError when no X display can be reached.
  explicit HostWindow(const std::string& title);
  // Destroys the window, and with it any window still inside it: close the editor first.
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  uint64_t Id() const;

  // The window takes the size of the editor's window inside it, now and whenever that changes.
  void Follow(uint64_t child);

  // Handles the window's pending events; false once the user has asked to close it.
  bool HandleEvents();

 private:
  struct Connection;
  std::unique_ptr<Connection> x;
};
