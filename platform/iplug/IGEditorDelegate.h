// The graphics editor's delegate: the two callbacks that build and lay out the editor.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/iplug/ChunkBuffer.h"
#include "platform/iplug/IEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public IEditorDelegate {
 public:
  explicit IGEditorDelegate(int parameterCount) : IEditorDelegate(parameterCount) {}

  // User-interface thread, when the editor opens: the factory's graphics object, or null while it is empty.
  IGraphics* BuildGraphics() { return graphicsFactory ? graphicsFactory() : nullptr; }

  // User-interface thread, once the editor's window exists.
  void RunLayout(IGraphics* graphics) {
    if (layoutFunction) layoutFunction(graphics);
  }

  std::function<IGraphics*()> graphicsFactory;
  std::function<void(IGraphics*)> layoutFunction;

  // The editor's size and draw scale, as the state chunk holds them.
  struct EditorState {
    int32_t width = 0;
    int32_t height = 0;
    float scale = 0.0f;
    bool operator==(const EditorState&) const = default;
  };
  static constexpr int kEditorStateSize = 12;

  // Main thread, from the chunk requests: appends width, height and scale of the open editor, else the
  // remembered ones.
  void WriteEditorState(ChunkBuffer& chunk) const;
  // Main thread: reads width, height and scale at pos; resizes the open editor to them when all three are
  // non-zero, or remembers them when none is open. Returns pos + 12, or -1 when the data ends early.
  int ReadEditorState(const ChunkBuffer& chunk, int pos);

 protected:
  // The open editor, as the editor layer sees it; the defaults say that none is open. Main thread.
  virtual bool EditorIsOpen() const { return false; }
  virtual EditorState OpenEditorState() const { return rememberedEditorState; }
  virtual void ResizeEditor(int32_t /*width*/, int32_t /*height*/, float /*scale*/) {}
  // Main thread, after a restore: pushes every parameter's value to the open editor's controls.
  virtual void StateRestored() {}

  // Written by a restore with no editor open and when the editor closes; applied when it next opens.
  EditorState rememberedEditorState;
};

}  // namespace iplug::igraphics
