// Values on their way to the open editor: host automation through the 20 ms timer, a held knob that keeps
// its own value, a restored state, and the editor's size in the state chunk.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "tests/editor/EditorHost.h"
#include "tests/engine/CountingAllocator.h"

namespace {

using namespace iplug::igraphics;

constexpr AAX_CTypeID kChunkID = AAX_FourCharCode("Kav1");

// The chunk's first 12 bytes: width and height as 32-bit integers, then the scale as a float at
// offset 8. The defaulted comparison goes member by member, so a prefix with a NaN scale equals no
// other prefix.
struct Prefix {
  int32_t width;
  int32_t height;
  float scale;
  bool operator==(const Prefix&) const = default;
};

// Asks for the size first, then fills a buffer of exactly that size. EXPECT is used rather than
// ASSERT because gtest's fatal assertions cannot return from a function that yields a value.
std::vector<uint8_t> GetChunk(EditorHost& host) {
  int32_t size = 0;
  EXPECT_EQ(host.parameters->GetStateChunkSize(kChunkID, &size), AAX_SUCCESS);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  AAX_SStateChunk record{size, kChunkID, bytes.data()};
  EXPECT_EQ(host.parameters->GetStateChunk(kChunkID, &record), AAX_SUCCESS);
  return bytes;
}

// Copies with memcpy, not a cast, because the chunk's bytes carry no alignment. The Prefix starts
// zeroed.
Prefix ChunkPrefix(EditorHost& host) {
  const std::vector<uint8_t> bytes = GetChunk(host);
  Prefix prefix{};
  std::memcpy(&prefix.width, &bytes[0], 4);
  std::memcpy(&prefix.height, &bytes[4], 4);
  std::memcpy(&prefix.scale, &bytes[8], 4);
  return prefix;
}

// A chunk of the instance's current state with another editor prefix and "Level" at the given value.
void Restore(EditorHost& host, const Prefix& prefix, double level) {
  // Starts from the instance's current chunk, so every other value stays as it was. Each value is
  // an 8-byte double after the 12-byte prefix, so "Level" sits at offset 12 + 8 * kLevel.
  std::vector<uint8_t> bytes = GetChunk(host);
  std::memcpy(&bytes[0], &prefix.width, 4);
  std::memcpy(&bytes[4], &prefix.height, 4);
  std::memcpy(&bytes[8], &prefix.scale, 4);
  std::memcpy(&bytes[12 + 8 * kLevel], &level, 8);
  AAX_SStateChunk record{int32_t(bytes.size()), kChunkID, bytes.data()};
  ASSERT_EQ(host.parameters->SetStateChunk(kChunkID, &record), AAX_SUCCESS);
}

// Before the tick the frames stay at 7 and 31. One kValueTimerMs tick carries both values: Level
// 10 shows frame 11, one more than the value, as in every Level check here.
TEST(EditorTraffic, AutomationReachesTheBoundControlOnTheNextTickOfTheTimerNotBefore) {
  EditorHost host;
  host.Open();
  host.Automate(kLevel, 10);
  host.Automate(kOutput, 12);
  EXPECT_EQ(host.Frame(kLevel), 7);
  EXPECT_EQ(host.Frame(kOutput), 31);
  host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host.Frame(kLevel), 11);
  EXPECT_EQ(host.Frame(kOutput), 61);
  // Automation informs the host of nothing: it came from the host.
  EXPECT_TRUE(host.controller.parameterChanges.empty());
}

// Dragging 31.2 pixels up from the centre moves the frame from 7 to 8. The automated 15 then waits
// 25 ms, longer than the 20 ms timer, and still does not move the held knob. Only the 12 sent
// after the release shows, as frame 13.
TEST(EditorTraffic, AutomationWhileTheUserDragsAKnobDoesNotMoveItAndTheNextValueAfterTheReleaseDoes) {
  EditorHost host;
  host.Open();
  const auto [x, y] = host.Centre(kLevel);
  host.driver.Press(x, y);
  host.driver.Move(x, y - 31.2f);
  ASSERT_EQ(host.Frame(kLevel), 8);
  host.Automate(kLevel, 15);
  host.AdvanceTimers(25);
  EXPECT_EQ(host.Frame(kLevel), 8);
  host.driver.Release(x, y - 31.2f);
  EXPECT_EQ(host.Frame(kLevel), 8);
  host.Automate(kLevel, 12);
  host.AdvanceTimers(25);
  EXPECT_EQ(host.Frame(kLevel), 13);
}

// With no editor open, the prefix is all zeros. A drag of the corner handle to 10000, 10000 stops
// at scale 2, while the stored size stays the unscaled 259 × 658.
TEST(EditorTraffic, WithTheEditorOpenTheChunkHoldsItsSizeAndScale) {
  EditorHost host;
  EXPECT_EQ(ChunkPrefix(host), (Prefix{0, 0, 0.f}));
  host.Open();
  EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 1.f}));
  host.driver.Drag(250, 650, 10000, 10000);
  EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 2.f}));
}

TEST(EditorTraffic, ClosingRemembersTheSizeAndScaleWhichTheChunkHoldsAndTheNextOpeningApplies) {
  EditorHost host;
  host.Open();
  host.driver.Drag(250, 650, 125, 325);
  host.Close();
  EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 1.5f}));
  host.Open();
  EXPECT_EQ(host.Graphics().GetDrawScale(), 1.5f);
  // The handle's double-click restores the size the editor had when the handle was added, at scale 1.
  host.driver.DoubleClick(378, 977);
  EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 1.f}));
}

// A whole prefix at 1.5 gives a 388 × 987 view. A zero scale or a zero size falls back to scale 1
// at 259 × 658. The container's last recorded size matches the view, and Level's frame is 10 with
// no timer tick.
TEST(EditorTraffic, ARestoreResizesTheOpenEditorWhenItsPrefixIsWholeAndPushesEveryValueAtOnce) {
  const struct {
    Prefix stored;
    float scale;
    std::pair<float, float> view;
  } cases[] = {
      {{259, 658, 1.5f}, 1.5f, {388, 987}},
      {{259, 658, 0.f}, 1.f, {259, 658}},
      {{0, 0, 2.f}, 1.f, {259, 658}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.scale);
    EditorHost host;
    host.Open();
    Restore(host, c.stored, 9);
    EXPECT_EQ(host.Frame(kLevel), 10);
    EXPECT_EQ(host.Graphics().GetDrawScale(), c.scale);
    float w = 0, h = 0;
    host.gui->GetViewSize(&w, &h);
    EXPECT_EQ(std::pair(w, h), c.view);
    EXPECT_EQ(host.container.sizes.back(), c.view);
  }
}

// Prefixes that are no size of this editor: each is neither applied nor remembered, while the chunk's
// values are restored.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// These cover non-finite, negative and out-of-range scales, negative dimensions, sizes far too
// large, sizes smaller or larger than the editor accepts, and the opening bytes of another file
// format.
const Prefix kNoEditorSizes[] = {
    {259, 658, kNaN},
    {259, 658, kInfinity},
    {259, 658, -1.f},
    {259, 658, 0.25f},
    {259, 658, 2.5f},
    {-5, 658, 1.f},
    {259, -5, 1.f},
    {2000000000, 658, 1.f},
    {100000, 100000, 2.f},
    {16000, 16000, 2.f},
    {128, 658, 1.f},
    {259, 1317, 1.f},
    {0x46464952, 0x0002a2fc, std::bit_cast<float>(0x45564157u)},  // "RIFF", a length, "WAVE": a WAV file
};

// For each bad prefix, Level is restored to 9 (frame 10), but the scale, the surface width and the
// container's record of sizes are untouched. The chunk keeps reporting the open editor's own
// prefix, both before and after closing.
TEST(EditorTraffic, ARestoredPrefixThatIsNoSizeOfTheEditorLeavesTheOpenEditorAsItIsAndTheValuesAreRestored) {
  for (const Prefix& stored : kNoEditorSizes) {
    SCOPED_TRACE(std::to_string(stored.width) + " x " + std::to_string(stored.height) + " at " +
                 std::to_string(stored.scale));
    EditorHost host;
    host.Open();
    const size_t sizesTold = host.container.sizes.size();
    Restore(host, stored, 9);
    EXPECT_EQ(host.Value(kLevel), 9);
    EXPECT_EQ(host.Frame(kLevel), 10);
    EXPECT_EQ(host.Graphics().GetDrawScale(), 1.f);
    EXPECT_EQ(host.Graphics().SurfaceWidth(), 259);
    EXPECT_EQ(host.container.sizes.size(), sizesTold);
    EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 1.f}));
    // A click still reaches the control under it.
    host.Click(kBypass);
    // A click turns Bypass off, so reading 0 shows the click landed on the control.
    EXPECT_EQ(host.Value(kBypass), 0);
    host.Close();
    EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 1.f}));
  }
}

// A whole prefix restored first is remembered, and a bad one after it replaces it neither in the
// chunk nor at the next opening. That opening shows 300 × 760 at 1.5, a 450 × 1140 view.
TEST(EditorTraffic, ARestoredPrefixThatIsNoSizeOfTheEditorIsNotRememberedForTheNextOpening) {
  for (const Prefix& stored : kNoEditorSizes) {
    SCOPED_TRACE(std::to_string(stored.width) + " x " + std::to_string(stored.height) + " at " +
                 std::to_string(stored.scale));
    EditorHost host;
    Restore(host, {300, 760, 1.5f}, 3);
    Restore(host, stored, 9);
    EXPECT_EQ(host.Value(kLevel), 9);
    EXPECT_EQ(ChunkPrefix(host), (Prefix{300, 760, 1.5f}));
    host.Open();
    EXPECT_EQ(host.Graphics().GetDrawScale(), 1.5f);
    EXPECT_EQ(host.Graphics().Width(), 300);
    float w = 0, h = 0;
    host.gui->GetViewSize(&w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(450.f, 1140.f));
  }
}

// With no editor, the prefix is held and applied when the editor opens. Level 3 shows frame 4
// without any timer tick.
TEST(EditorTraffic, ARestoreWithNoEditorOpenIsAppliedWhenTheEditorNextOpens) {
  EditorHost host;
  Restore(host, {259, 658, 0.75f}, 3);
  host.Open();
  EXPECT_EQ(host.Graphics().GetDrawScale(), 0.75f);
  EXPECT_EQ(host.Frame(kLevel), 4);
  EXPECT_EQ(ChunkPrefix(host), (Prefix{259, 658, 0.75f}));
}

// The new scale fetches each image once more at target scale 2 with one lookup, which doubles the
// records. The same control object keeps its rectangle and the count stays 11, so the layout did
// not run again. The surface is 259 × 2 = 518 wide.
TEST(EditorTraffic, ANewScreenScaleFetchesEveryImageAgainForItWithoutRunningTheLayout) {
  EditorHost host;
  host.Open();
  IGraphicsWin& graphics = host.Graphics();
  const size_t fetchesAtOpening = graphics.GetFetchRecords().size();
  const IBitmapControl& level = host.Control(kLevel);
  graphics.SetScreenScale(2.f);
  const auto& records = graphics.GetFetchRecords();
  ASSERT_EQ(records.size(), 2 * fetchesAtOpening);
  for (size_t i = fetchesAtOpening; i < records.size(); ++i) {
    EXPECT_EQ(records[i].targetScale, 2) << records[i].name;
    EXPECT_EQ(records[i].lookups, 1) << records[i].name;
  }
  EXPECT_EQ(graphics.NControls(), 11);
  EXPECT_EQ(&host.Control(kLevel), &level);
  EXPECT_EQ(level.GetRECT(), (IRECT{51, 380, 207, 536}));
  EXPECT_EQ(graphics.SurfaceWidth(), 518);
}

// Each of the 100000 calls in both loops allocates nothing. exchange(0) clears the count between
// phases. The open editor shows only the newest value (HighGain 2, frame 3), and only after the
// tick.
TEST(EditorTraffic, AutomationQueuesOneChangePerParameterAllocatingNothingAndTheNewestValueWins) {
  EditorHost host;
  // No editor open: nothing is queued, and the editor takes every value when it opens.
  CountAllocations() = true;
  for (int i = 0; i < 100000; ++i) host.Automate(kLevel, i % 21);
  host.Automate(kLevel, 15);
  CountAllocations() = false;
  EXPECT_EQ(AllocationCount().exchange(0), 0);
  host.Open();
  EXPECT_EQ(host.Frame(kLevel), 16);

  CountAllocations() = true;
  for (int i = 0; i < 100000; ++i) host.Automate(kHighGain, i % 4);
  host.Automate(kHighGain, 2);
  CountAllocations() = false;
  EXPECT_EQ(AllocationCount().exchange(0), 0);
  EXPECT_EQ(host.Frame(kHighGain), 2);
  host.AdvanceTimers(iplug::igraphics::IGEditorDelegate::kValueTimerMs);
  EXPECT_EQ(host.Frame(kHighGain), 3);
}

// A control that tells when the graphics object holding it deletes it.
class DeletionProbe final : public IControl {
 public:
  // The flag is held by reference, so it must outlive the probe. The test declares it outside the
  // instance's scope.
  explicit DeletionProbe(bool& deleted) : IControl(IRECT{0, 0, 1, 1}), deleted(deleted) {}
  ~DeletionProbe() override { deleted = true; }
  void Draw(IGraphics&) override {}

 private:
  bool& deleted;
};

// The instance is released while its editor is open. The probe's flag shows that the graphics
// object was deleted, and the timer count returns to its earlier value. Advancing the clock
// afterwards gives any leftover timer the chance to run.
TEST(EditorTraffic, ReleasingAnInstanceWithItsEditorOpenDeletesTheEditorAndNothingOfItRunsAfter) {
  TestClock& clock = TestClock::Get();
  gModuleInstance = win::CurrentModuleHandle();
  const int timersBefore = iplug::Timer::CountOwnedByThisThread();
  bool graphicsDeleted = false;
  {
    InstanceHolder instance;
    instance.Initialise();
    iplug::igraphics::PlatformParent offScreen{0, 1.f};
    ASSERT_NE(instance.plugin->OpenEditor(&offScreen), nullptr);
    instance.Automate(kLevel, 12);
    ASSERT_TRUE(instance.plugin->EditorIsOpen());
    instance.plugin->GetUI()->AddControl(std::make_unique<DeletionProbe>(graphicsDeleted));
    EXPECT_GT(iplug::Timer::CountOwnedByThisThread(), timersBefore);  // the open editor's own
  }
  EXPECT_TRUE(graphicsDeleted);
  // None left to run on what was freed.
  ASSERT_EQ(iplug::Timer::CountOwnedByThisThread(), timersBefore);
  clock.AdvanceAndRunTimers(5 * iplug::igraphics::IGEditorDelegate::kValueTimerMs);
}

// A second OpenEditor on an open editor returns the same window and the same graphics object, and
// adds no controls.
TEST(EditorTraffic, OpeningAnEditorThatIsOpenLeavesItAsItIs) {
  EditorHost host;
  host.Open();
  const int controls = host.Graphics().NControls();
  IGraphics* graphics = host.plugin->GetUI();
  iplug::igraphics::PlatformParent offScreen{0, 1.f};
  void* window = host.plugin->OpenEditor(&offScreen);
  EXPECT_NE(window, nullptr);
  EXPECT_EQ(host.plugin->OpenEditor(&offScreen), window);
  EXPECT_EQ(host.plugin->GetUI(), graphics);
  EXPECT_EQ(host.Graphics().NControls(), controls);
}

}  // namespace
