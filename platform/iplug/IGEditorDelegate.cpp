// The editor's road through the delegate: the state chunk's editor prefix, opening, resizing and closing,
// and the value traffic between the controls, the parameters and the host.
#include "platform/iplug/IGEditorDelegate.h"

#include <cmath>

#include "platform/igraphics/IGraphics.h"

namespace iplug::igraphics {

namespace {

// A prefix with a zero field holds no size: a chunk of an editor never opened, or data that ended early.
bool HoldsNoSize(const IGEditorDelegate::EditorState& state) {
  return state.width == 0 || state.height == 0 || state.scale == 0.f;
}

bool IsWhole(const IGEditorDelegate::EditorState& state) {
  return !HoldsNoSize(state);
}

// A field of a prefix: absent (zero), or inside its limits.
template <typename T>
bool AbsentOrWithin(T value, T minimum, T maximum) {
  return value == T(0) || (value >= minimum && value <= maximum);
}

}  // namespace

IGEditorDelegate::IGEditorDelegate(int parameterCount)
    : IEditorDelegate(parameterCount), valueChanged(new std::atomic<bool>[size_t(NParams())]) {
  for (int i = 0; i < NParams(); ++i) valueChanged[size_t(i)].store(false, std::memory_order_relaxed);
}

bool IGEditorDelegate::IsEditorSize(const EditorState& state) const {
  return state.width >= editorLimits.minWidth && state.width <= editorLimits.maxWidth &&
         state.height >= editorLimits.minHeight && state.height <= editorLimits.maxHeight &&
         std::isfinite(state.scale) && state.scale >= kMinEditorScale && state.scale <= kMaxEditorScale;
}

void IGEditorDelegate::WriteEditorState(ChunkBuffer& chunk) const {
  EditorState state;
  if (EditorIsOpen()) {
    state = OpenEditorState();
  } else {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    state = rememberedEditorState;
  }
  chunk.Put(state.width);
  chunk.Put(state.height);
  chunk.Put(state.scale);
}

int IGEditorDelegate::ReadEditorState(const ChunkBuffer& chunk, int pos) {
  EditorState state;
  pos = chunk.Get(&state.width, pos);
  pos = chunk.Get(&state.height, pos);
  pos = chunk.Get(&state.scale, pos);
  // Each field absent or one an editor may have; anything else (a NaN fails every comparison) is not a
  // size of ours, and the editor keeps what it has.
  if (!AbsentOrWithin(state.width, editorLimits.minWidth, editorLimits.maxWidth) ||
      !AbsentOrWithin(state.height, editorLimits.minHeight, editorLimits.maxHeight) ||
      !AbsentOrWithin(state.scale, kMinEditorScale, kMaxEditorScale))
    return pos;
  bool resizeHere = false;
  {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    if (!EditorIsOpen()) {
      rememberedEditorState = state;
    } else if (IsWhole(state)) {
      if (OnEditorThread()) {
        resizeHere = true;
      } else {
        pending.resize = true;
        pending.state = state;
      }
    }
  }
  if (resizeHere) ResizeEditor(state.width, state.height, state.scale);
  return pos;
}

void IGEditorDelegate::GraphicsDeleter::operator()(IGraphics* doomed) const {
  delete doomed;
}

void* IGEditorDelegate::OpenEditor(void* parent) {
  if (graphics && editorOpen.load(std::memory_order_relaxed)) return openWindow;
  if (!graphics) graphics.reset(BuildGraphics());
  if (!graphics) return nullptr;
  EditorState remembered;
  {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    remembered = rememberedEditorState;
    editorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    editorOpen.store(true, std::memory_order_relaxed);
  }
  if (IsWhole(remembered) && IsEditorSize(remembered))
    ResizeEditor(remembered.width, remembered.height, remembered.scale);
  else
    EditorResized(graphics->Width(), graphics->Height(), graphics->GetDrawScale());
  void* window = OpenPlatformWindow(parent);
  if (window == nullptr) {
    // No window (no display to open it on): nothing stays open, and the remembered size stays as it was.
    graphics.reset();
    std::lock_guard<std::mutex> lock(editorStateMutex);
    editorOpen.store(false, std::memory_order_relaxed);
    editorThread.store(std::thread::id(), std::memory_order_relaxed);
    pending = {};
    return nullptr;
  }
  openWindow = window;
  // Automation that found no editor open queued nothing: every value now, after the flag is visible.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
  editorTimer = Timer::Create([this](Timer&) { OnEditorTimer(); }, kValueTimerMs);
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
  {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    // A size a restore left for the editor's thread is newer than the editor's own.
    rememberedEditorState = pending.resize ? pending.state : openEditorState;
    pending = {};
    editorOpen.store(false, std::memory_order_relaxed);
    editorThread.store(std::thread::id(), std::memory_order_relaxed);
  }
  graphics->CloseWindow();
  graphics.reset();
  openWindow = nullptr;
  for (int i = 0; i < NParams(); ++i) valueChanged[size_t(i)].store(false, std::memory_order_relaxed);
}

bool IGEditorDelegate::EditorIsOpen() const {
  return editorOpen.load(std::memory_order_relaxed);
}

IGEditorDelegate::EditorState IGEditorDelegate::OpenEditorState() const {
  std::lock_guard<std::mutex> lock(editorStateMutex);
  return openEditorState;
}

void IGEditorDelegate::ResizeEditor(int32_t width, int32_t height, float scale) {
  if (graphics && IsEditorSize({width, height, scale})) graphics->Resize(width, height, scale);
}

void IGEditorDelegate::EditorResized(int width, int height, float scale) {
  {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    openEditorState = {width, height, scale};
  }
  if (graphics) InformHostOfEditorSize(graphics->WindowWidth(), graphics->WindowHeight());
}

void IGEditorDelegate::StateRestored() {
  if (!EditorIsOpen()) return;
  if (!OnEditorThread()) {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    if (EditorIsOpen()) pending.pushValues = true;
    return;
  }
  for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
}

bool IGEditorDelegate::OnEditorThread() const {
  // An editor open without OpenEditor (a delegate of its own) has no thread of record: any thread is its.
  const std::thread::id owner = editorThread.load(std::memory_order_relaxed);
  return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void IGEditorDelegate::OnEditorTimer() {
  PendingForEditor taken;
  {
    std::lock_guard<std::mutex> lock(editorStateMutex);
    std::swap(taken, pending);
  }
  if (taken.resize) ResizeEditor(taken.state.width, taken.state.height, taken.state.scale);
  if (taken.pushValues)
    for (int i = 0; i < NParams(); ++i) PushValueToEditor(i);
  for (int i = 0; i < NParams(); ++i)
    if (valueChanged[size_t(i)].exchange(false, std::memory_order_acquire)) PushValueToEditor(i);
}

void IGEditorDelegate::QueueValueForEditor(int paramIdx, double /*value*/) {
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  // The parameter's new value is stored before the flag is read; the opening reads the values after it
  // set the flag. One of the two sees the other.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!editorOpen.load(std::memory_order_relaxed)) return;
  valueChanged[size_t(paramIdx)].store(true, std::memory_order_release);
}

void IGEditorDelegate::PushValueToEditor(int paramIdx) {
  if (graphics) graphics->SetControlValueFromDelegate(paramIdx, GetParam(paramIdx)->GetNormalized());
}

void IGEditorDelegate::SendEditorValue(int paramIdx, double normalized) {
  // Not a position: the parameter, the host and the plug-in keep what they have.
  if (!std::isfinite(normalized)) return;
  IParam& param = *GetParam(paramIdx);
  param.SetNormalized(normalized);
  InformHostOfEditorValue(paramIdx, param.GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
}

}  // namespace iplug::igraphics
