// The framework's timers. A timer belongs to the thread that creates it and runs only when that thread
// pumps the timers (a host's user-interface loop through the editor object, or a test), so its callback
// never races with the rest of that thread's work. Every timer reads one clock: the steady clock, or a
// clock that a test installs so that nothing it checks depends on the machine's pace.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace iplug {

class Timer {
 public:
  using Clock = std::chrono::steady_clock;
  using Callback = std::function<void(Timer&)>;

  // A clock for the timers in place of the steady clock.
  class Source {
   public:
    // Any thread.
    virtual Clock::time_point Now() const = 0;

   protected:
    ~Source() = default;
  };

  // Any thread, before the timers it is meant for exist: every timer reads the source from now on (null:
  // the steady clock again). The source outlives its use.
  static void UseSource(const Source* source);
  // Any thread: the time the timers read.
  static Clock::time_point Now();

  // Any thread: the timer belongs to the calling thread and first falls due one interval from now.
  static std::unique_ptr<Timer> Create(Callback callback, uint32_t intervalMs);

  // The owning thread, outside this timer's own callback.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // The owning thread: runs, once each, the calling thread's timers whose interval has passed since they
  // last ran (or were created). A timer created or destroyed by a callback is seen at once.
  static void ProcessTimers();
  // Any thread: how many timers the calling thread owns.
  static int CountOwnedByThisThread();

  uint32_t IntervalMs() const { return intervalMs; }

 private:
  Timer(Callback callback, uint32_t intervalMs);

  Callback callback;
  uint32_t intervalMs;
  std::thread::id owner;
  Clock::time_point lastRun;
};

}  // namespace iplug
