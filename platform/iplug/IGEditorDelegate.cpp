// The editor's road through the delegate: the state chunk's editor prefix, opening, resizing and closing,
// and the value traffic between the controls, the parameters and the host.
#include "platform/iplug/IGEditorDelegate.h"

#include "platform/igraphics/IGraphics.h"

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
  if (!EditorIsOpen()) {
    rememberedEditorState = state;
  } else if (state.width != 0 && state.height != 0 && state.scale != 0.0f) {
    if (OnEditorThread()) {
      ResizeEditor(state.width, state.height, state.scale);
    } else {
      std::lock_guard<std::mutex> lock(pendingMutex);
      pending.resize = true;
      pending.state = state;
    }
  }
  return pos;
}

void IGEditorDelegate::GraphicsDeleter::operator()(IGraphics* doomed) const {
  delete doomed;
}

void* IGEditorDelegate::OpenEditor(void* parent) {
  if (!graphics) graphics.reset(BuildGraphics());
  if (!graphics) return nullptr;
  editorOpen.store(true, std::memory_order_relaxed);
  const EditorState remembered = rememberedEditorState;
  if (remembered.width != 0 && remembered.height != 0 && remembered.scale != 0.f)
    ResizeEditor(remembered.width, remembered.height, remembered.scale);
  else
    EditorResized(graphics->Width(), graphics->Height(), graphics->GetDrawScale());
  void* window = OpenPlatformWindow(parent);
  if (window == nullptr) {
    // No window (no display to open it on): nothing stays open, and the remembered size stays as it was.
    graphics.reset();
    editorOpen.store(false, std::memory_order_relaxed);
    return nullptr;
  }
  for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
  editorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  editorTimer = Timer::Create([this](Timer&) { ApplyPendingForEditor(); }, kValueTimerMs);
  return window;
}

void* IGEditorDelegate::OpenPlatformWindow(void* parent) {
  void* window = graphics->OpenWindow(parent);
  if (window == nullptr) return nullptr;
  RunLayout(graphics.get());
  graphics->OnLayoutDone();
  return window;
}

void IGEditorDelegate::CloseEditor() {
  if (!graphics) return;
  editorTimer.reset();
  editorThread.store(std::thread::id(), std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = {};
  }
  rememberedEditorState = {graphics->Width(), graphics->Height(), graphics->GetDrawScale()};
  graphics->CloseWindow();
  graphics.reset();
  editorOpen.store(false, std::memory_order_relaxed);
}

bool IGEditorDelegate::EditorIsOpen() const {
  return editorOpen.load(std::memory_order_relaxed);
}

IGEditorDelegate::EditorState IGEditorDelegate::OpenEditorState() const {
  return {editorWidth.load(std::memory_order_relaxed), editorHeight.load(std::memory_order_relaxed),
          editorScale.load(std::memory_order_relaxed)};
}

void IGEditorDelegate::ResizeEditor(int32_t width, int32_t height, float scale) {
  if (graphics) graphics->Resize(width, height, scale);
}

void IGEditorDelegate::EditorResized(int width, int height, float scale) {
  editorWidth.store(width, std::memory_order_relaxed);
  editorHeight.store(height, std::memory_order_relaxed);
  editorScale.store(scale, std::memory_order_relaxed);
  if (graphics) InformHostOfEditorSize(graphics->WindowWidth(), graphics->WindowHeight());
}

void IGEditorDelegate::StateRestored() {
  if (!EditorIsOpen()) return;
  if (!OnEditorThread()) {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending.pushValues = true;
    return;
  }
  for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
}

bool IGEditorDelegate::OnEditorThread() const {
  // An editor open without OpenEditor (a delegate of its own) has no thread of record: any thread is its.
  const std::thread::id owner = editorThread.load(std::memory_order_relaxed);
  return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void IGEditorDelegate::ApplyPendingForEditor() {
  PendingForEditor taken;
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    std::swap(taken, pending);
  }
  if (taken.resize) ResizeEditor(taken.state.width, taken.state.height, taken.state.scale);
  if (taken.pushValues)
    for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
}

void IGEditorDelegate::QueueValueForEditor(int paramIdx, double value) {
  std::lock_guard<std::mutex> lock(valueQueueMutex);
  valueQueue.push_back({paramIdx, value});
}

void IGEditorDelegate::DrainValueQueue() {
  std::vector<QueuedValue> values;
  {
    std::lock_guard<std::mutex> lock(valueQueueMutex);
    values.swap(valueQueue);
  }
  if (!graphics) return;
  for (const QueuedValue& queued : values)
    graphics->SetControlValueFromDelegate(queued.paramIdx,
                                          GetParam(queued.paramIdx)->ToNormalized(queued.value));
}

void IGEditorDelegate::PushValueToEditor(int paramIdx) {
  if (graphics) graphics->SetControlValueFromDelegate(paramIdx, GetParam(paramIdx)->GetNormalized());
}

void IGEditorDelegate::SendEditorValue(int paramIdx, double normalized) {
  IParam& param = *GetParam(paramIdx);
  param.SetNormalized(normalized);
  InformHostOfEditorValue(paramIdx, param.GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
}

}  // namespace iplug::igraphics
