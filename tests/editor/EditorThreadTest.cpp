// Host automation from the host's main thread while the editor's thread pumps its timers: the values
// cross only through the framework's queue, and the last one is what the knob shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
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

// A host that creates its instances on a worker thread: the values still reach the editor, on the
// editor's own thread.
TEST(EditorThreads, AnInstanceCreatedOnAnotherThreadShowsAutomationInItsEditor) {
  std::unique_ptr<EditorHost> host;
  std::thread([&] { host = std::make_unique<EditorHost>(); }).join();
  host->Open();
  host->Automate(kLevel, 15);
  host->AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host->Frame(kLevel), 16);
}

// The editor opened and closed on its thread while restores run on another: the editor's size and scale
// cross between them whole, and the last restore's prefix is what the chunk holds in the end.
TEST(EditorThreads, OpeningAndClosingTheEditorWhileRestoresRunKeepsTheLastRestoredSize) {
  EditorHost host;
  const std::vector<uint8_t> chunk = [&] {
    std::vector<uint8_t> bytes(92);
    AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), bytes.data()};
    EXPECT_EQ(host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
    return bytes;
  }();
  const auto withPrefix = [&](int32_t width, int32_t height, float scale) {
    std::vector<uint8_t> bytes = chunk;
    std::memcpy(bytes.data(), &width, 4);
    std::memcpy(bytes.data() + 4, &height, 4);
    std::memcpy(bytes.data() + 8, &scale, 4);
    return bytes;
  };
  std::vector<uint8_t> sizes[] = {withPrefix(300, 760, 1.5f), withPrefix(200, 400, 0.75f)};
  std::atomic<bool> done{false};
  std::thread restores([&] {
    for (int i = 0; i < 400; ++i) {
      std::vector<uint8_t>& bytes = sizes[i % 2];
      const AAX_SStateChunk record{int32_t(bytes.size()), AAX_FourCharCode("Kav1"), bytes.data()};
      host.parameters->SetStateChunk(AAX_FourCharCode("Kav1"), &record);
    }
    done = true;
  });
  while (!done) {
    host.Open();
    host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
    std::vector<uint8_t> written(92);
    AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), written.data()};
    host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record);
    host.Close();
  }
  restores.join();
  host.Open();
  host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host.Graphics().Width(), 200);
  EXPECT_EQ(host.Graphics().Height(), 400);
  EXPECT_EQ(host.Graphics().GetDrawScale(), 0.75f);
  host.Close();
  std::vector<uint8_t> written(92);
  AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), written.data()};
  ASSERT_EQ(host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 12),
            std::vector<uint8_t>(sizes[1].begin(), sizes[1].begin() + 12));
}
