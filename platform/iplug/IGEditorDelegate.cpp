#include "platform/iplug/IGEditorDelegate.h"

namespace iplug::igraphics {

void IGEditorDelegate::WriteEditorState(ChunkBuffer& chunk) const {
  const EditorState state = EditorIsOpen() ? OpenEditorState() : rememberedEditorState;
  chunk.Put(state.width);
  chunk.Put(state.height);
  chunk.Put(state.scale);
}

int IGEditorDelegate::ReadEditorState(const ChunkBuffer& chunk, int pos) {
  EditorState state;
  pos = chunk.Get(&state.width, pos);
  pos = chunk.Get(&state.height, pos);
  pos = chunk.Get(&state.scale, pos);
  if (!EditorIsOpen())
    rememberedEditorState = state;
  else if (state.width != 0 && state.height != 0 && state.scale != 0.0f)
    ResizeEditor(state.width, state.height, state.scale);
  return pos;
}

}  // namespace iplug::igraphics
