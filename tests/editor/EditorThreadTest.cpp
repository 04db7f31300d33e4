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
// cross between them whole, and the last restore's prefix is what the chunk holds in the end. Each side
// runs until the other has done its rounds, so that the restores meet opening, ticking and closing editors.
TEST(EditorThreads, OpeningAndClosingTheEditorWhileRestoresRunKeepsTheLastRestoredSize) {
  EditorHost host;
  const std::vector<uint8_t> chunk = [&] {
    std::vector<uint8_t> bytes(92);
    AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), bytes.data()};
    EXPECT_EQ(host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
    return bytes;
  }();
  struct Prefix {
    int32_t width, height;
    float scale;
    bool operator==(const Prefix&) const = default;
  };
  const Prefix prefixes[] = {{300, 760, 1.5f}, {200, 400, 0.75f}};
  host.Open();
  const Prefix own{host.Graphics().Width(), host.Graphics().Height(), host.Graphics().GetDrawScale()};
  host.Close();
  std::vector<uint8_t> sizes[2];
  for (int i = 0; i < 2; ++i) {
    sizes[i] = chunk;
    std::memcpy(sizes[i].data(), &prefixes[i].width, 4);
    std::memcpy(sizes[i].data() + 4, &prefixes[i].height, 4);
    std::memcpy(sizes[i].data() + 8, &prefixes[i].scale, 4);
  }
  // An opening is slow beside a restore: thousands of restores meet every phase of a few cycles.
  constexpr int kRestores = 1000, kCycles = 8;
  std::atomic<int> restoresDone{0}, cyclesDone{0};
  std::thread restores([&] {
    for (int i = 0; i < kRestores || cyclesDone.load() < kCycles; ++i) {
      std::vector<uint8_t>& bytes = sizes[i % 2];
      const AAX_SStateChunk record{int32_t(bytes.size()), AAX_FourCharCode("Kav1"), bytes.data()};
      host.parameters->SetStateChunk(AAX_FourCharCode("Kav1"), &record);
      restoresDone.store(i + 1);
    }
  });
  int torn = 0;  // chunks of the open editor whose size is none the editor took
  for (int i = 0; i < kCycles || restoresDone.load() < kRestores; ++i) {
    host.Open();
    host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
    std::vector<uint8_t> written(92);
    AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), written.data()};
    host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record);
    Prefix open{};
    std::memcpy(&open.width, written.data(), 4);
    std::memcpy(&open.height, written.data() + 4, 4);
    std::memcpy(&open.scale, written.data() + 8, 4);
    if (open != own && open != prefixes[0] && open != prefixes[1]) ++torn;
    host.Close();
    cyclesDone.store(i + 1);
  }
  restores.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GE(restoresDone.load(), kRestores);
  EXPECT_GE(cyclesDone.load(), kCycles);

  const int last = (restoresDone.load() - 1) % 2;
  host.Open();
  host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host.Graphics().Width(), prefixes[last].width);
  EXPECT_EQ(host.Graphics().Height(), prefixes[last].height);
  EXPECT_EQ(host.Graphics().GetDrawScale(), prefixes[last].scale);
  host.Close();
  std::vector<uint8_t> written(92);
  AAX_SStateChunk record{92, AAX_FourCharCode("Kav1"), written.data()};
  ASSERT_EQ(host.parameters->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 12),
            std::vector<uint8_t>(sizes[last].begin(), sizes[last].begin() + 12));
}
