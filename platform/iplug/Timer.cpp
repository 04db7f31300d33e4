/*
 * Keeps one process-wide registry of live timers under a mutex, and one atomically swapped clock
 * source. Create registers a timer and the destructor removes it; ProcessTimers runs the calling
 * thread's due timers with the lock released around each callback, so callbacks may create or
 * destroy timers without deadlock.
 */
#include "platform/iplug/Timer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace iplug {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Timer*>& Registry() {
  static std::vector<Timer*> timers;
  return timers;
}

// Release on store and acquire on load make the source's setup visible to a thread that then reads
// its time.
std::atomic<const Timer::Source*> gSource{nullptr};

bool IsRegistered(const Timer* timer) {
  const auto& timers = Registry();
  return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

}  // namespace

Timer::Timer(Callback callback, uint32_t intervalMs)
    : callback(std::move(callback)),
      intervalMs(intervalMs),
      owner(std::this_thread::get_id()),
      lastRun(Now()) {}

void Timer::UseSource(const Source* source) {
  gSource.store(source, std::memory_order_release);
}

Timer::Clock::time_point Timer::Now() {
  const Source* source = gSource.load(std::memory_order_acquire);
  return source != nullptr ? source->Now() : Clock::now();
}

std::unique_ptr<Timer> Timer::Create(Callback callback, uint32_t intervalMs) {
  std::unique_ptr<Timer> timer(new Timer(std::move(callback), intervalMs));
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().push_back(timer.get());
  return timer;
}

Timer::~Timer() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& timers = Registry();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void Timer::ProcessTimers() {
  const Clock::time_point now = Now();
  const std::thread::id self = std::this_thread::get_id();
  // A snapshot of this thread's timers; a timer created later in this pass waits for the next
  // pass.
  std::vector<Timer*> candidates;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (Timer* timer : Registry())
      if (timer->owner == self) candidates.push_back(timer);
  }
  for (Timer* timer : candidates) {
    {
      // Only this thread destroys its timers, so a timer still registered here stays alive for its call.
      std::lock_guard<std::mutex> lock(RegistryMutex());
      if (!IsRegistered(timer) || now - timer->lastRun < std::chrono::milliseconds(timer->intervalMs))
        continue;
      // Set to the pump time rather than advanced by one interval, so missed intervals do not
      // queue up: at 10 ms, a pump at 25 ms runs once and the next run is due at 35 ms.
      timer->lastRun = now;
    }
    timer->callback(*timer);
  }
}

int Timer::CountOwnedByThisThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return int(std::ranges::count_if(Registry(), [self](const Timer* timer) { return timer->owner == self; }));
}

}  // namespace iplug
