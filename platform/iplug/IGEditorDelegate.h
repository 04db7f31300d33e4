// The graphics editor's delegate: the two callbacks that build and lay out the editor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/iplug/ChunkBuffer.h"
#include "platform/iplug/IEditorDelegate.h"
#include "platform/iplug/Timer.h"

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public IEditorDelegate {
 public:
  explicit IGEditorDelegate(int parameterCount);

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
  // The draw scales a restored or remembered size may hold: half and twice the scale editors are made at.
  static constexpr float kMinEditorScale = 0.5f;
  static constexpr float kMaxEditorScale = 2.0f;

  // The sizes in points an editor may take; a plug-in's configuration sets them.
  struct EditorLimits {
    int32_t minWidth = 1;
    int32_t maxWidth = 2048;
    int32_t minHeight = 1;
    int32_t maxHeight = 2048;
  };
  const EditorLimits& GetEditorLimits() const { return editorLimits; }
  // Whether the editor may take the size: width and height inside the limits, the scale a finite number
  // inside kMinEditorScale .. kMaxEditorScale.
  bool IsEditorSize(const EditorState& state) const;

  // Main thread, from the chunk requests: appends width, height and scale of the open editor, else the
  // remembered ones.
  void WriteEditorState(ChunkBuffer& chunk) const;
  // Main thread: reads width, height and scale at pos; resizes the open editor to them when they are an
  // editor size, or remembers them when none is open. A zero in a field means the chunk holds no size
  // (an editor never opened, data that ended early): such a prefix is remembered as read, but never
  // applied. Anything else (not a number, sizes outside the limits, scales outside 0.5 .. 2.0) is neither
  // applied nor remembered. Returns pos + 12, or -1 when the data ends early. On a thread other than the
  // open editor's, the resize waits for the editor's thread (its next timer tick).
  int ReadEditorState(const ChunkBuffer& chunk, int pos);

  // --- The open editor: the user-interface thread only (in the hosts, also their main thread), never the
  // audio thread.

  // Modifier keys of a button press, as offered to the host.
  enum EModifierKeys : uint32_t { kModShift = 1u << 0, kModControl = 1u << 1, kModAlt = 1u << 2 };

  // Builds the graphics object when there is none, applies a remembered size, opens the platform window
  // (which runs the layout) and pushes every parameter's value to the controls. `parent` is the platform's
  // parent window, null for an off-screen surface. Returns the window, or null when nothing was built or
  // the window could not be opened (then nothing stays open). An editor already open stays as it is, and
  // its window is returned.
  void* OpenEditor(void* parent);
  // Remembers width, height and scale, closes the window and deletes the graphics object with its controls.
  void CloseEditor();
  // Opens the graphics object's window, then runs the layout on it; null when the window did not open.
  void* OpenPlatformWindow(void* parent);
  IGraphics* GetUI() const { return graphics.get(); }

  // Any thread: whether an editor is open, and its size and scale.
  virtual bool EditorIsOpen() const;
  virtual EditorState OpenEditorState() const;
  // The open editor takes the size and draw scale; nothing without an open editor.
  virtual void ResizeEditor(int32_t width, int32_t height, float scale);
  // After a restore: every parameter's value pushed to the open editor's controls at once; on a thread
  // other than the open editor's, at the editor thread's next timer tick.
  virtual void StateRestored();

  // Any thread but the audio thread (host automation), after the parameter took the value: the
  // parameter's value then current reaches the bound controls at the next tick of the open editor's 20 ms
  // timer, on the editor's thread. One pending change per parameter, so nothing grows; nothing is queued
  // while no editor is open (opening pushes every value).
  void QueueValueForEditor(int paramIdx, double value);
  // The parameter's current value to every control bound to it; no action, no host.
  void PushValueToEditor(int paramIdx);

  // A control's change (SendEditorValue): the parameter is set, the host informed, then OnParamChange
  // runs. The control runs its action afterwards.
  void SendEditorValue(int paramIdx, double normalized);
  // The start and the end of a gesture on a bound control, for the host.
  virtual void BeginInformHostOfParamChange(int /*paramIdx*/) {}
  virtual void EndInformHostOfParamChange(int /*paramIdx*/) {}
  // A button press on a bound control, offered to the host first; true when the host took it (the control
  // then never sees it).
  virtual bool OfferButtonPressToHost(int /*paramIdx*/, uint32_t /*modifiers*/) { return false; }
  // From the graphics object: the editor took a new size or scale.
  void EditorResized(int width, int height, float scale);

  static constexpr uint32_t kValueTimerMs = 20;

 protected:
  // A change from the editor, for the host. The plug-in API overrides it.
  virtual void InformHostOfEditorValue(int /*paramIdx*/, double /*normalized*/) {}
  // The editor's window in the host's units changed size.
  virtual void InformHostOfEditorSize(int /*width*/, int /*height*/) {}

  // The plug-in's configuration: the sizes its editor may take.
  void SetEditorLimits(const EditorLimits& limits) { editorLimits = limits; }

 private:
  // What a restore on another thread leaves for the open editor's own thread: a size to take and the
  // values to push. The editor's timer applies it.
  struct PendingForEditor {
    bool resize = false;
    EditorState state;
    bool pushValues = false;
  };
  struct GraphicsDeleter {
    void operator()(IGraphics* graphics) const;
  };
  // Whether the caller is the thread that opened the editor, the only one that may touch it.
  bool OnEditorThread() const;
  // The editor's thread, from its timer: what restores on other threads left for it, then the values
  // automation changed.
  void OnEditorTimer();

  EditorLimits editorLimits;
  std::unique_ptr<IGraphics, GraphicsDeleter> graphics;
  void* openWindow = nullptr;  // the editor's thread
  // Set while an editor is open (under editorStateMutex), read by any thread.
  std::atomic<bool> editorOpen{false};
  // Set while the editor is open, on and for its thread.
  std::atomic<std::thread::id> editorThread{};
  std::unique_ptr<Timer> editorTimer;
  // One flag per parameter, allocated once: automation changed it since the editor last took it.
  std::unique_ptr<std::atomic<bool>[]> valueChanged;
  // The editor's size and scale as the main thread (chunks) and the editor's thread (opening, resizes,
  // closing, its timer) see them.
  mutable std::mutex editorStateMutex;
  EditorState openEditorState;
  // Written by a restore with no editor open and when the editor closes; applied when it next opens.
  EditorState rememberedEditorState;
  PendingForEditor pending;
};

}  // namespace iplug::igraphics
