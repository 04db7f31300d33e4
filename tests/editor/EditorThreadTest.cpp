// Host automation from the host's main thread while the editor's thread pumps its timers: the values
// cross only through the framework's queue, and the last one is what the knob shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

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

// A restore from a thread that is not the editor's (a host loading a session in the background): the
// restore itself leaves the open editor alone, and the editor's own thread takes the size and the values
// at its next timer tick.
TEST(EditorThreads, ARestoreOnAnotherThreadReachesTheOpenEditorOnlyThroughTheEditorsThread) {
  EditorHost host;
  host.Open();
  host.Automate(kLevel, 3);
  host.AdvanceTimers(20);
  std::vector<uint8_t> chunk(92);
  {
    int32_t size = 0;
    host.parameters->GetStateChunkSize(AAX_FourCharCode("Kav1"), &size);
    AAX_SStateChunk record{size, AAX_FourCharCode("Kav1"), chunk.data()};
    ASSERT_EQ(host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
  }
  const int32_t width = 300, height = 760;
  const float scale = 1.5f;
  const double level = 12;
  std::memcpy(chunk.data(), &width, 4);
  std::memcpy(chunk.data() + 4, &height, 4);
  std::memcpy(chunk.data() + 8, &scale, 4);
  std::memcpy(chunk.data() + 12 + 8 * kLevel, &level, 8);

  std::thread background([&] {
    const AAX_SStateChunk record{int32_t(chunk.size()), AAX_FourCharCode("Kav1"), chunk.data()};
    EXPECT_EQ(host.parameters->SetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
  });
  background.join();
  EXPECT_EQ(host.Graphics().GetDrawScale(), 1.f);
  EXPECT_EQ(host.Frame(kLevel), 4);

  // The editor's next timer tick.
  host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host.Graphics().Width(), width);
  EXPECT_EQ(host.Graphics().Height(), height);
  EXPECT_EQ(host.Graphics().GetDrawScale(), scale);
  EXPECT_EQ(host.Frame(kLevel), 13);
}
