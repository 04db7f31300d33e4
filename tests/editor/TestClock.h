// The one clock of a test program's timers: installed on first use, it starts at the steady clock's time
// of that moment and then moves only when the test moves it, so that no timer depends on the machine's
// pace. A timer made before it was installed falls due on it no later than on the steady clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/iplug/Timer.h"

class TestClock final : public iplug::Timer::Source {
 public:
  using Clock = iplug::Timer::Clock;

  static TestClock& Get() {
    static TestClock clock;
    return clock;
  }

  Clock::time_point Now() const override {
    return start + std::chrono::milliseconds(elapsedMs.load(std::memory_order_relaxed));
  }
  // The calling thread's timers as a host's idle loop runs them, after the clock moved on.
  void AdvanceAndRunTimers(int milliseconds) {
    elapsedMs.fetch_add(milliseconds, std::memory_order_relaxed);
    iplug::Timer::ProcessTimers();
  }
  void Advance(int milliseconds) { elapsedMs.fetch_add(milliseconds, std::memory_order_relaxed); }

 private:
  TestClock() : start(Clock::now()) { iplug::Timer::UseSource(this); }
  ~TestClock() { iplug::Timer::UseSource(nullptr); }

  const Clock::time_point start;
  std::atomic<int64_t> elapsedMs{0};
};
