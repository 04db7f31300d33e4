// Host automation from the host's main thread while the editor's thread pumps its timers: the values
// cross only through the framework's queue, and the last one is what the knob shows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/editor/EditorHost.h"

namespace {

TEST(EditorThreads, AutomationOnAnotherThreadReachesTheKnobThroughTheQueueWithTheLastValueShown) {
  EditorHost host;
  host.Open();
  std::atomic<bool> done{false};
  std::thread automation([&] {
    for (int i = 0; i < 2000; ++i) host.Automate(kLevel, i % 21);
    host.Automate(kLevel, 17);
    done = true;
  });
  while (!done) host.AdvanceTimers(20);
  automation.join();
  host.AdvanceTimers(20);
  EXPECT_EQ(host.Frame(kLevel), 18);
}

}  // namespace
