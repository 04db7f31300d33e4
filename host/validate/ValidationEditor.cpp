/*
 * Makes the effect's editor object for an instance, opens it in the off-screen view container, and
 * drives it with timer pumps and clicks. EditorThread owns one such editor on a thread of its own.
 * Run opens it and publishes state 1, then pumps every 2 ms and calls `each` until the destructor
 * sets stop and joins. Any std::exception stores its message before storing state 2, and
 * WaitUntilOpen's acquire load then sees that message.
 */
#include "host/validate/ValidationEditor.h"

#include <chrono>

#include "host/HostError.h"

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(2);

AAX_CCreateEffectGUIProc EditorCreateProc(const Module& module) {
  return reinterpret_cast<AAX_CCreateEffectGUIProc>(
      module.Effect().CreateProc(kAAX_ProcPtrID_Create_EffectGUI));
}

}  // namespace

bool HasEditor(const Module& module) {
  return EditorCreateProc(module) != nullptr;
}

TestEditor::TestEditor(const Module& module, AAX_IEffectParameters& instance) {
  const AAX_CCreateEffectGUIProc create = EditorCreateProc(module);
  if (create == nullptr) throw HostError("the effect has no editor create procedure");
  gui = create();
  if (gui == nullptr) throw HostError("the editor create procedure gave no object");
  if (const AAX_Result result = gui->Initialize(&instance); result != AAX_SUCCESS) {
    // The destructor does not run when a constructor throws, so the reference from create is
    // dropped here.
    gui->DropReference();
    throw HostError("the editor object refused its instance (result " + std::to_string(result) + ")");
  }
}

TestEditor::~TestEditor() {
  // Detaches the view before the last reference goes.
  gui->SetViewContainer(nullptr);
  gui->DropReference();
}

void TestEditor::Click(float x, float y) {
  using Event = AAX_SEditorMouseEvent;
  // A Down then an Up at the same point makes one click.
  gui->PostMouseEvent({Event::Kind::Down, x, y});
  gui->PostMouseEvent({Event::Kind::Up, x, y});
}

std::pair<float, float> TestEditor::ViewSize() const {
  float width = -1, height = -1;
  gui->GetViewSize(&width, &height);
  return {width, height};
}

EditorThread::EditorThread(const Module& module, AAX_IEffectParameters& instance,
                           std::function<void(TestEditor&)> perPump)
    : each(std::move(perPump)), thread([this, &module, &instance] { Run(module, instance); }) {}

EditorThread::~EditorThread() {
  stop.store(true, std::memory_order_relaxed);
  thread.join();
}

std::string EditorThread::WaitUntilOpen() {
  while (state.load(std::memory_order_acquire) == 0) std::this_thread::sleep_for(kPumpInterval);
  return state.load(std::memory_order_acquire) == 2 ? problem : "";
}

// The editor's user-interface thread.
void EditorThread::Run(const Module& module, AAX_IEffectParameters& instance) {
  try {
    TestEditor editor(module, instance);
    if (const AAX_Result result = editor.Open(); result != AAX_SUCCESS)
      throw HostError("the editor did not open (result " + std::to_string(result) + ")");
    state.store(1, std::memory_order_release);
    while (!stop.load(std::memory_order_relaxed)) {
      // Leaving this loop destroys the editor on this same thread.
      editor.Pump();
      pumps.fetch_add(1, std::memory_order_relaxed);
      if (each) each(editor);
      std::this_thread::sleep_for(kPumpInterval);
    }
  } catch (const std::exception& error) {
    problem = error.what();
    state.store(2, std::memory_order_release);
  }
}
