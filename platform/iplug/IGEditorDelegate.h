// The graphics editor's delegate: the two callbacks that build and lay out the editor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/iplug/IEditorDelegate.h"
#include "platform/iplug/Timer.h"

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

  // --- The open editor (user-interface thread only; never the audio thread).

  // Modifier keys of a button press, as offered to the host.
  enum EModifierKeys : uint32_t { kModShift = 1u << 0, kModControl = 1u << 1, kModAlt = 1u << 2 };

  // Builds the graphics object when there is none, applies a remembered size, opens the platform window
  // (which runs the layout) and pushes every parameter's value to the controls. `parent` is the platform's
  // parent window, null for an off-screen surface. Returns the window, or null when nothing was built.
  void* OpenEditor(void* parent);
  // Remembers width, height and scale, closes the window and deletes the graphics object with its controls.
  void CloseEditor();
  // The open editor takes the size and draw scale; nothing without an open editor.
  void ResizeEditor(int width, int height, float scale);
  // Opens the graphics object's window, then runs the layout on it.
  void* OpenPlatformWindow(void* parent);
  IGraphics* GetUI() const { return graphics.get(); }
  // Any thread.
  bool IsEditorOpen() const { return editorOpen.load(std::memory_order_relaxed); }

  // The open editor's size and scale, else the remembered ones (0, 0, 0 until a closing or a restore).
  // Any thread: read whole.
  struct EditorSize {
    int32_t width;
    int32_t height;
    float scale;
  };
  EditorSize GetEditorSize() const;
  void SetRememberedEditorSize(const EditorSize& size);

  // Any thread but the audio thread (host automation): the value reaches the bound controls on the next
  // tick of the 20 ms timer of the thread that created the instance.
  void QueueValueForEditor(int paramIdx, double value);
  // User-interface thread: the parameter's current value to every control bound to it; no action, no host.
  void PushValueToEditor(int paramIdx);
  // User-interface thread, after a state restore: every value to the controls at once.
  void PushAllValuesToEditor();

  // User-interface thread, a control's change (SendEditorValue): the parameter is set, the host informed,
  // then OnParamChange runs. The control runs its action afterwards.
  void SendEditorValue(int paramIdx, double normalized);
  // User-interface thread: the start and the end of a gesture on a bound control, for the host.
  virtual void BeginInformHostOfParamChange(int /*paramIdx*/) {}
  virtual void EndInformHostOfParamChange(int /*paramIdx*/) {}
  // User-interface thread: a button press on a bound control, offered to the host first; true when the
  // host took it (the control then never sees it).
  virtual bool OfferButtonPressToHost(int /*paramIdx*/, uint32_t /*modifiers*/) { return false; }
  // User-interface thread, from the graphics object: the editor's window took a new size.
  void EditorResized(int width, int height, float scale);

  static constexpr uint32_t kValueTimerMs = 20;

 protected:
  // User-interface thread: a change from the editor, for the host. The plug-in API overrides it.
  virtual void InformHostOfEditorValue(int /*paramIdx*/, double /*normalized*/) {}
  // User-interface thread: the editor's window in the host's units changed size.
  virtual void InformHostOfEditorSize(int /*width*/, int /*height*/) {}

 private:
  struct GraphicsDeleter {
    void operator()(IGraphics* graphics) const;
  };
  struct QueuedValue {
    int paramIdx;
    double value;
  };

  // The timer's thread: pushes the queued values to the open editor.
  void DrainValueQueue();

  std::unique_ptr<IGraphics, GraphicsDeleter> graphics;
  std::atomic<bool> editorOpen{false};
  // The open editor's size while it is open; the remembered one otherwise.
  std::atomic<int32_t> editorWidth{0};
  std::atomic<int32_t> editorHeight{0};
  std::atomic<float> editorScale{0.f};
  std::mutex valueQueueMutex;
  std::vector<QueuedValue> valueQueue;
  std::unique_ptr<Timer> valueTimer{Timer::Create([this](Timer&) { DrainValueQueue(); }, kValueTimerMs)};
};

}  // namespace iplug::igraphics
