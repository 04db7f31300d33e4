// `editor` through the built host and module, off-screen: the values the gestures leave, the picture's
// size at each scale, the editor's part of the state chunk, and a window without a display.
#include <cstdlib>
#include <cstring>

#include "tests/host/EditorOutput.h"
#include "tests/host/HostFixture.h"

namespace {

// The centres of the controls' rectangles, in points.
constexpr const char* kBypass = "128,31";
// Each point here is the X,Y a gesture option starts with. A gesture's further fields are appended
// to it with Joined.
constexpr const char* kPhaseInvert = "171,312";
constexpr const char* kPad = "129,312";
constexpr const char* kCurve = "87,312";
constexpr const char* kGain = "127,111";
constexpr const char* kOversampling = "130,253";
constexpr const char* kLevel = "129,458";
constexpr const char* kHighGain = "168,198";
constexpr const char* kLowGain = "89,198";
// The corner handle's square is the last 20 points of the editor at scale 1.
constexpr const char* kCorner = "250,650";

// Joined(kLevel, "-624") gives "129,458,-624", the X,Y,DY form of a drag. Joined(kCorner,
// "125,325") gives the X,Y,DX,DY form of a resize drag.
std::string Joined(const std::string& point, const std::string& more) {
  return point + "," + more;
}

// Builds an editor command line in a fixed order: "editor", the module, the case's gestures and
// settings as given, then the output options last.
class EditorCommandTest : public HostTest {
 protected:
  // `editor` with the module, the gestures and settings, then the outputs.
  HostRun Editor(const std::vector<std::string>& options,
                 const std::vector<std::string>& outputs = {}) const {
    std::vector<std::string> args{"editor", KAVR_MODULE};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), outputs.begin(), outputs.end());
    return Run(args);
  }
};

TEST_F(EditorCommandTest, EachGestureLeavesTheHostParametersWhereTheEditorsControlsPutThem) {
  struct GestureCase {
    const char* what;
    std::vector<std::string> options;
    std::map<std::string, double> changes;  // by identifier, from a new instance's values
  };
  // Level's drag scale from these cases: 624 points up takes 0 to the top of 20, so one step is
  // 31.2 points, and 31.2 up from the default 6 gives 7. With shift the same 624 points moves a
  // tenth as far, 2 steps. That is also why the last case ends at 20 - 2 = 18. Wheel notches move
  // one step each and stop at the range: Low Gain, at its default 1, stops at 2 after three
  // notches up.
  const GestureCase cases[] = {
      {"a click on Bypass", {"--click", kBypass}, {{"7", 0}}},
      {"a second click on Bypass", {"--click", kBypass, "--click", kBypass}, {}},
      {"a click on Phase Invert", {"--click", kPhaseInvert}, {{"9", 1}}},
      {"a click on Pad", {"--click", kPad}, {{"10", 1}}},
      {"a click on Gain", {"--click", kGain}, {{"2", 1}}},
      {"a click on the word mark", {"--click", kOversampling}, {{"6", 1}}},
      {"a click on the curve switch, which has no host parameter", {"--click", kCurve}, {}},
      {"a double-click on Bypass", {"--double-click", kBypass}, {}},
      {"a double-click on Pad", {"--double-click", kPad}, {}},
      {"a double-click on Level", {"--double-click", kLevel}, {}},
      {"a right-click on Bypass", {"--right-click", kBypass}, {}},
      {"a right-click on Level", {"--right-click", kLevel}, {}},
      {"Level dragged up 624 points from 0",
       {"--set", "Level=0", "--drag", Joined(kLevel, "-624")},
       {{"5", 20}}},
      {"the same with shift", {"--set", "Level=0", "--drag", Joined(kLevel, "-624,shift")}, {{"5", 2}}},
      {"Level dragged down past 0", {"--drag", Joined(kLevel, "624")}, {{"5", 0}}},
      {"Level dragged up one step", {"--drag", Joined(kLevel, "-31.2")}, {{"5", 7}}},
      {"Output dragged up half a sweep from 0 dB", {"--drag", "129,592,-116"}, {{"1", 12}}},
      {"a wheel notch up on High Gain", {"--wheel", Joined(kHighGain, "1")}, {{"3", 2}}},
      {"a wheel notch down on Low Gain", {"--wheel", Joined(kLowGain, "-1")}, {{"4", 0}}},
      {"three notches up on Low Gain, which has 3 steps", {"--wheel", Joined(kLowGain, "3")}, {{"4", 2}}},
      {"a click outside every control", {"--click", "258.5,600"}, {}},
      {"a click, a drag and a wheel on the bare panel",
       {"--click", "10,10", "--drag", "10,360,-50", "--wheel", "240,140,3"},
       {}},
      {"a click at twice the screen scale", {"--screen-scale", "2", "--click", kBypass}, {{"7", 0}}},
      {"a click after the corner handle took the editor to 1.5",
       {"--resize-drag", Joined(kCorner, "125,325"), "--click", kBypass},
       {{"7", 0}}},
      {"a setting before the gestures", {"--set", "Bypass=0", "--click", kBypass}, {}},
      {"gestures in the order given: up to the top, then down two steps",
       {"--set", "Level=0", "--drag", Joined(kLevel, "-624"), "--drag", Joined(kLevel, "624,shift")},
       {{"5", 18}}},
  };
  // Every gesture must succeed and print nothing to stderr. The printed values must then equal the
  // defaults with only the case's changes applied, so an empty change map means every value stayed
  // as a new instance has it.
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Editor(c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::map<std::string, double> wanted = DefaultValues();
    for (const auto& [identifier, value] : c.changes) wanted[identifier] = value;
    EXPECT_EQ(PrintedValues(run.out), wanted) << run.out;
  }
}

TEST_F(EditorCommandTest, ThePictureIsTheEditorsSizeTimesTheDrawScaleTimesTheScreenScale) {
  struct PictureCase {
    const char* what;
    std::vector<std::string> options;
    int width, height;
  };
  // The scale is the corner's new position over its old one, 250,650, taking the smaller of the
  // two ratios. It is held between 0.5 and 2, and the picture's size is truncated. For example,
  // 125,325 gives 375/250 = 1.5, so the picture is 388 x 987 (259 * 1.5 = 388.5); with a screen
  // scale of 2 that becomes 777 x 1974. A drag of 250,130 gives min(2, 1.2) = 1.2, so 310 x 789. A
  // drag of -245,-640 is held at 0.5, giving 129 x 329.
  const PictureCase cases[] = {
      {"as it opens", {}, 259, 658},
      {"on a display at 200 %", {"--screen-scale", "2"}, 518, 1316},
      {"the corner handle dragged to 1.5", {"--resize-drag", Joined(kCorner, "125,325")}, 388, 987},
      {"the same at 200 %", {"--screen-scale", "2", "--resize-drag", Joined(kCorner, "125,325")}, 777, 1974},
      {"the handle dragged far out: twice the size",
       {"--resize-drag", Joined(kCorner, "10000,10000")},
       518,
       1316},
      {"the handle dragged to the top-left: half the size",
       {"--resize-drag", Joined(kCorner, "-245,-640")},
       129,
       329},
      {"by the smaller ratio of the two", {"--resize-drag", Joined(kCorner, "250,130")}, 310, 789},
      {"a double-click on the handle after the drag: scale 1 again",
       {"--resize-drag", Joined(kCorner, "125,325"), "--double-click", kCorner},
       259,
       658},
      {"a bubble left by a wheel notch draws within the size", {"--wheel", Joined(kHighGain, "1")}, 259, 658},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Editor(c.options, {"--png", "panel.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PngSize(folder / "panel.png"), std::pair(c.width, c.height));
    // Asking only for a picture must leave panel.png as the single file in the folder, with no
    // state chunk written beside it.
    EXPECT_EQ(Files(), std::vector<std::string>{"panel.png"});
  }
}

TEST_F(EditorCommandTest, TheSavedStateHoldsTheOpenEditorsSizeAndScaleAndTheEditorsOwnSwitch) {
  struct SavedCase {
    const char* what;
    std::vector<std::string> options;
    EditorPrefix prefix;
    double curve;  // the chunk's eighth value
  };
  // The prefix keeps the size in points, 259 x 658, whatever the scale. Only the editor's own
  // scale is stored, so a screen scale of 2 still saves 1. The curve switch has no host parameter,
  // yet it is saved as a chunk value.
  const SavedCase cases[] = {
      {"as it opens", {}, {259, 658, 1.f}, 0},
      {"at 200 % the scale is still the editor's own", {"--screen-scale", "2"}, {259, 658, 1.f}, 0},
      {"the corner handle dragged to 1.5",
       {"--resize-drag", Joined(kCorner, "125,325")},
       {259, 658, 1.5f},
       0},
      {"a click on the curve switch", {"--click", kCurve}, {259, 658, 1.f}, 1},
  };
  for (const SavedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Editor(c.options, {"--state-out", "saved.chunk"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> chunk = ReadBytes(folder / "saved.chunk");
    ASSERT_EQ(chunk.size(), 92u);
    EXPECT_EQ(ChunkPrefix(chunk), c.prefix);
    double curve = -1;
    // The eighth double starts after the prefix and seven values: 12 + 7 * 8 = byte 68.
    std::memcpy(&curve, chunk.data() + 12 + 7 * 8, 8);
    EXPECT_EQ(curve, c.curve);
  }
}

TEST_F(EditorCommandTest, ARestoredStateOpensTheEditorAtItsSizeAndScale) {
  // The base chunk sets Level to 12, so each restore can also show that the values come through
  // beside the new prefix.
  ASSERT_EQ(Run({"state", KAVR_MODULE, "--out", "new.chunk", "--set", "Level=12"}).status, 0);
  const std::vector<uint8_t> saved = ReadBytes(folder / "new.chunk");
  struct RestoreCase {
    const char* what;
    EditorPrefix stored;
    int width, height;  // of the picture
    EditorPrefix saved;
  };
  // A zero prefix opens at 259 x 658 and scale 1 and is saved that way. Any other prefix is drawn
  // at its size times its scale (300 * 0.5 = 150, 700 * 0.5 = 350) and saved back unchanged.
  const RestoreCase cases[] = {
      {"no editor was ever open", {0, 0, 0.f}, 259, 658, {259, 658, 1.f}},
      {"twice the size", {259, 658, 2.f}, 518, 1316, {259, 658, 2.f}},
      {"another size at half the scale", {300, 700, 0.5f}, 150, 350, {300, 700, 0.5f}},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> stored = WithPrefix(saved, c.stored);
    WriteBytes(folder / "stored.chunk", stored);
    const HostRun run =
        Editor({"--state-in", "stored.chunk", "--png", "panel.png", "--state-out", "saved.chunk"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PngSize(folder / "panel.png"), std::pair(c.width, c.height));
    const std::vector<uint8_t> chunk = ReadBytes(folder / "saved.chunk");
    EXPECT_EQ(ChunkPrefix(chunk), c.saved);
    // Only the prefix may differ. Every byte after it comes back as the stored chunk had it.
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin() + 12, chunk.end()),
              std::vector<uint8_t>(stored.begin() + 12, stored.end()));
    EXPECT_EQ(PrintedValues(run.out).at("5"), 12);
  }
}

TEST_F(EditorCommandTest, AWindowWithoutAnXDisplayIsAClearFailure) {
  const char* before = std::getenv("DISPLAY");
  // The value is copied into a string because a later setenv or unsetenv may change the memory
  // getenv returned. It is put back after the cases so the other tests see DISPLAY as before.
  const std::string saved = before != nullptr ? before : "";
  struct DisplayCase {
    const char* display;  // null: not set
    const char* message;
  };
  for (const DisplayCase& c :
       {DisplayCase{nullptr, "--window needs an X display: DISPLAY is not set"},
        DisplayCase{":nowhere", "--window needs an X display: cannot open :nowhere"}}) {
    SCOPED_TRACE(c.message);
    if (c.display == nullptr)
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", c.display, 1);
    // Both file outputs are requested, so the empty folder checked below shows the failure comes
    // before either is written.
    const HostRun run = Editor({"--window", "--png", "panel.png", "--state-out", "saved.chunk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{std::string("aaxhost: ") + c.message});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
  if (before != nullptr)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
