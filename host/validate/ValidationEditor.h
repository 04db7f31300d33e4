// The host's side of an editor: its view container (off-screen, at 100 %, taking no button press), the
// editor object made by the effect's editor create procedure, and a user-interface thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "host/Module.h"
#include "platform/aax/AAX_IEffectGUI.h"

class ValidationViewContainer final : public AAX_IViewContainer {
 public:
  // The editor's user-interface thread, each.
  uint64_t GetNativeWindow() const override { return 0; }
  float GetScreenScale() const override { return 1.f; }
  AAX_CBoolean HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return 0; }
  void BeginParameterGesture(AAX_CParamID) override { gestures.fetch_add(1, std::memory_order_relaxed); }
  void EndParameterGesture(AAX_CParamID) override { gestures.fetch_add(1, std::memory_order_relaxed); }
  void SetViewSize(float, float) override { sizes.fetch_add(1, std::memory_order_relaxed); }

  std::atomic<int> gestures{0};
  std::atomic<int> sizes{0};
};

// An editor object for an instance. Everything it does happens on the thread that made it, which is the
// editor's user-interface thread from then on.
class TestEditor {
 public:
  // Throws HostError when the effect has no editor create procedure or the object cannot be made or
  // initialised for the instance.
  TestEditor(const Module& module, AAX_IEffectParameters& instance);
  // Closes the editor and releases the object.
  ~TestEditor();
  TestEditor(const TestEditor&) = delete;
  TestEditor& operator=(const TestEditor&) = delete;

  AAX_Result Open() { return gui->SetViewContainer(&container); }
  AAX_Result Close() { return gui->SetViewContainer(nullptr); }
  // The host's idle loop: the framework's timers of this thread.
  void Pump() { gui->TimerWakeup(); }
  // A left click at a point of the editor (points; the editor is at 100 % and its draw scale 1).
  void Click(float x, float y);
  // The open editor's size in the host's units; 0 x 0 when closed.
  std::pair<float, float> ViewSize() const;

  AAX_IEffectGUI& Gui() { return *gui; }
  ValidationViewContainer& Container() { return container; }

 private:
  ValidationViewContainer container;
  AAX_IEffectGUI* gui = nullptr;
};

// Whether the effect has an editor create procedure.
bool HasEditor(const Module& module);

// A user-interface thread with one editor open for the instance, pumped every few milliseconds; `each` runs
// on that thread after every pump while the editor is open.
class EditorThread {
 public:
  EditorThread(const Module& module, AAX_IEffectParameters& instance,
               std::function<void(TestEditor&)> each = {});
  // Closes the editor and ends the thread.
  ~EditorThread();
  EditorThread(const EditorThread&) = delete;
  EditorThread& operator=(const EditorThread&) = delete;

  // Waits until the editor is open; what went wrong when it did not open, or nothing.
  std::string WaitUntilOpen();
  int Pumps() const { return pumps.load(std::memory_order_relaxed); }

 private:
  void Run(const Module& module, AAX_IEffectParameters& instance);

  std::function<void(TestEditor&)> each;
  std::atomic<bool> stop{false};
  std::atomic<int> state{0};  // 0 opening, 1 open, 2 failed
  std::atomic<int> pumps{0};
  std::string problem;  // written before state becomes 2
  std::thread thread;   // last: it starts once everything it uses exists
};
