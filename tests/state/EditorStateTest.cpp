// The editor prefix of the state: remembered values while no editor is open, the open editor's otherwise.
#include <gtest/gtest.h>

#include <vector>

#include "platform/iplug/IGEditorDelegate.h"

namespace {

using iplug::ChunkBuffer;
using EditorState = iplug::igraphics::IGEditorDelegate::EditorState;

// A delegate whose editor can be made open, at a given size, recording the resizes asked of it.
class Delegate final : public iplug::igraphics::IGEditorDelegate {
 public:
  Delegate() : IGEditorDelegate(0) {}

  bool open = false;
  // This is what OpenEditorState reports while open is true. The test with an open editor expects
  // these exact numbers back from WriteEditorState.
  EditorState openState{259, 658, 1.0f};
  std::vector<EditorState> resizes;

  // Writes the editor prefix into a fresh chunk and reads it back as width, height and scale. The
  // position check fails the calling test unless the prefix is exactly the 12 bytes that the three
  // 4-byte fields take.
  EditorState Written() const {
    ChunkBuffer chunk;
    WriteEditorState(chunk);
    EditorState state;
    int pos = chunk.Get(&state.width, 0);
    pos = chunk.Get(&state.height, pos);
    pos = chunk.Get(&state.scale, pos);
    EXPECT_EQ(pos, chunk.Size());
    return state;
  }

 protected:
  bool EditorIsOpen() const override { return open; }
  EditorState OpenEditorState() const override { return openState; }
  void ResizeEditor(int32_t width, int32_t height, float scale) override {
    resizes.push_back({width, height, scale});
  }
};

// Serialises a full 12-byte prefix and keeps only its first bytes, giving a chunk cut inside or
// between fields. bytes must not exceed 12.
ChunkBuffer Prefix(int bytes, EditorState state) {
  ChunkBuffer full;
  full.Put(state.width);
  full.Put(state.height);
  full.Put(state.scale);
  ChunkBuffer chunk;
  chunk.PutBytes(full.GetData(), bytes);
  return chunk;
}

TEST(EditorState, ADelegateThatNeverHadAnEditorWritesZeros) {
  Delegate delegate;
  EXPECT_EQ(delegate.Written(), (EditorState{0, 0, 0.0f}));
}

TEST(EditorState, ARestoreWithNoEditorOpenIsRememberedAsReadZerosIncluded) {
  const EditorState stored{300, 700, 1.5f};
  const struct {
    int bytes;
    int position;
    EditorState remembered;
  } cases[] = {
      {12, 12, {300, 700, 1.5f}},
      {8, -1, {300, 700, 0.0f}},
      {5, -1, {300, 0, 0.0f}},
      {0, -1, {0, 0, 0.0f}},
  };
  // With 8 bytes the scale read fails, and Get's zero for it is what gets remembered. With 5 bytes
  // the height read fails and the scale read starts at -1, so it fails as well. Everything after
  // the first failed read is remembered as zero.
  for (const auto& c : cases) {
    Delegate delegate;
    // ReadEditorState returns the position after the prefix, or -1 once any of its reads has
    // failed.
    EXPECT_EQ(delegate.ReadEditorState(Prefix(c.bytes, stored), 0), c.position) << c.bytes;
    EXPECT_EQ(delegate.Written(), c.remembered) << c.bytes;
    // With no editor open, a restore never asks for a resize, whatever was read.
    EXPECT_TRUE(delegate.resizes.empty());
  }
}

TEST(EditorState, WithAnEditorOpenTheChunkHoldsItsSizeAndARestoreResizesItOnlyWhenAllThreeAreNonZero) {
  const struct {
    EditorState stored;
    bool resized;
  } cases[] = {
      {{300, 700, 1.5f}, true},
      {{0, 700, 1.5f}, false},
      {{300, 0, 1.5f}, false},
      {{300, 700, 0.0f}, false},
  };
  for (const auto& c : cases) {
    Delegate delegate;
    delegate.open = true;
    // While open, the chunk carries the open editor's size and not a remembered one.
    EXPECT_EQ(delegate.Written(), (EditorState{259, 658, 1.0f}));
    // The 12 bytes are consumed whether or not a resize follows.
    EXPECT_EQ(delegate.ReadEditorState(Prefix(12, c.stored), 0), 12);
    // A resize is asked once, with the stored values, only when width, height and scale are all
    // non-zero.
    EXPECT_EQ(delegate.resizes, c.resized ? std::vector<EditorState>{c.stored} : std::vector<EditorState>{});
    // What is remembered for a closed editor is not touched while one is open.
    delegate.open = false;
    EXPECT_EQ(delegate.Written(), (EditorState{0, 0, 0.0f}));
  }
}

}  // namespace
