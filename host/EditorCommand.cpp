// `aaxhost editor`: the editor of a new instance, opened off-screen or in a window of the host's, the
// gestures of the command line played on it, then a picture of it, its state, and the host parameters.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "host/Commands.h"
#include "host/GestureDriver.h"
#include "host/HostController.h"
#include "host/HostError.h"
#include "host/HostWindow.h"
#include "host/Instance.h"
#include "host/Listing.h"
#include "host/Module.h"
#include "host/OutputFile.h"
#include "host/SameFile.h"

namespace {

// The rate the instance runs at; nothing the editor shows depends on it.
constexpr double kEditorSampleRate = 48000.0;
// How often the user-interface loop wakes the editor while its window is open: well inside one frame.
constexpr auto kIdleInterval = std::chrono::milliseconds(5);

std::string Failure(const std::string& what, AAX_Result result) {
  return what + " (result " + std::to_string(result) + ")";
}

// The host's side of the open editor. Every call on the user-interface thread.
class HostViewContainer final : public AAX_IViewContainer {
 public:
  HostViewContainer(uint64_t window, float screenScale) : window(window), screenScale(screenScale) {}

  uint64_t GetNativeWindow() const override { return window; }
  float GetScreenScale() const override { return screenScale; }
  // Every press goes to the editor: this host binds no control surface or automation lane to a parameter.
  AAX_CBoolean HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return false; }
  // No automation is recorded; the values themselves reach the host's controller.
  void BeginParameterGesture(AAX_CParamID) override {}
  void EndParameterGesture(AAX_CParamID) override {}
  // The host's window follows the editor's own window through the X server; off-screen nothing does.
  void SetViewSize(float, float) override {}

 private:
  const uint64_t window;
  const float screenScale;
};

// The effect's editor object, open into the container for as long as it lives.
class OpenEditor {
 public:
  OpenEditor(const EffectDescription& effect, AAX_IEffectParameters& instance,
             AAX_IViewContainer& container) {
    const auto create =
        reinterpret_cast<AAX_CCreateEffectGUIProc>(effect.CreateProc(kAAX_ProcPtrID_Create_EffectGUI));
    if (create == nullptr) throw HostError("effect " + effect.identifier + " has no editor");
    gui = create();
    if (gui == nullptr) throw HostError("effect " + effect.identifier + " could not create its editor");
    if (const AAX_Result result = gui->Initialize(&instance); result != AAX_SUCCESS) {
      gui->DropReference();
      throw HostError(Failure("the editor of " + effect.identifier + " could not be initialised", result));
    }
    if (const AAX_Result result = gui->SetViewContainer(&container); result != AAX_SUCCESS) {
      gui->DropReference();
      throw HostError(Failure("the editor of " + effect.identifier + " did not open", result));
    }
  }
  ~OpenEditor() {
    gui->SetViewContainer(nullptr);
    gui->DropReference();
  }
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;

  AAX_IEffectGUI& Gui() const { return *gui; }

 private:
  AAX_IEffectGUI* gui = nullptr;
};

struct ViewGeometry {
  float width, height;  // the host's units: points × draw scale
  float drawScale, screenScale;
};

ViewGeometry Geometry(const AAX_IEffectGUI& gui) {
  ViewGeometry view{};
  gui.GetViewSize(&view.width, &view.height);
  gui.GetViewScales(&view.drawScale, &view.screenScale);
  return view;
}

void CheckPosted(AAX_Result result) {
  if (result != AAX_SUCCESS) throw HostError(Failure("the editor refused a mouse event", result));
}

// The editor's size in points, which no change of its scale alters: taken as it opens, since its view
// is a whole number of pixels, which at another scale would give the points only to within one pixel.
struct PanelPoints {
  long width, height;
};

PanelPoints PointsOf(const AAX_IEffectGUI& gui) {
  const ViewGeometry view = Geometry(gui);
  return {std::lround(view.width / view.drawScale), std::lround(view.height / view.drawScale)};
}

// The gesture in the editor's current scale: its points into the surface's pixels.
void Play(AAX_IEffectGUI& gui, const PanelPoints& panel, const EditorGesture& gesture) {
  const ViewGeometry view = Geometry(gui);
  if (!(gesture.x < float(panel.width) && gesture.y < float(panel.height)))
    throw UsageError(gesture.given + ": outside the editor, which is " + std::to_string(panel.width) + " x " +
                     std::to_string(panel.height) + " points");
  const float pixels = view.drawScale * view.screenScale;
  const float x = gesture.x * pixels, y = gesture.y * pixels;
  GestureDriver driver(gui, CheckPosted);
  switch (gesture.kind) {
    case GestureKind::Click:
      driver.Click(x, y);
      break;
    case GestureKind::DoubleClick:
      driver.DoubleClick(x, y);
      break;
    case GestureKind::RightClick:
      driver.RightClick(x, y);
      break;
    case GestureKind::Drag:
      driver.Drag(x, y, 0, gesture.dy * pixels, gesture.shift ? AAX_eModifiers_Shift : AAX_eModifiers_None);
      break;
    case GestureKind::Wheel:
      for (int notch = 0; notch < std::abs(gesture.notches); ++notch)
        driver.Wheel(x, y, gesture.notches > 0 ? 1.f : -1.f);
      break;
    case GestureKind::ResizeDrag:
      driver.Drag(x, y, gesture.dx * pixels, gesture.dy * pixels);
      break;
  }
}

// The host's user-interface loop, until the user closes the window: the one call drains queued
// automation, handles the editor's window events and redraws it.
void RunWindow(HostWindow& window, AAX_IEffectGUI& gui) {
  while (window.HandleEvents()) {
    gui.TimerWakeup();
    std::this_thread::sleep_for(kIdleInterval);
  }
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

void PrintEditor(const AAX_IEffectGUI& gui) {
  const ViewGeometry view = Geometry(gui);
  PrintLine(0, "editor",
            "view " + Number(view.width) + " x " + Number(view.height) + " at draw scale " +
                Number(view.drawScale) + ", screen scale " + Number(view.screenScale));
}

// What the host knows of the instance's values: its host parameters. A setting the editor keeps without
// one is only in the state chunk.
void PrintValues(const Instance& instance) {
  std::vector<std::vector<std::string>> rows{{"identifier", "name", "value"}};
  for (const AAX_IParameter* parameter : instance.HostParameters())
    rows.push_back(
        {parameter->Identifier(), parameter->Name(),
         DisplayedValue(*parameter, parameter->NormalizedToReal(parameter->GetNormalizedValue()))});
  PrintLine(0, "parameters",
            std::to_string(rows.size() - 1) + " host parameters; a setting without one is in the state only");
  PrintColumns(rows);
}

}  // namespace

int RunEditor(const CommandLine& line) {
  // Standard output carries the listing.
  for (const std::string* path : {&line.png, &line.stateOut})
    if (*path == "-") throw UsageError("editor writes its listing to standard output: name a file, not -");
  RefuseSameFile(
      {{"--state-in", line.stateIn, false}, {"--state-out", line.stateOut, true}, {"--png", line.png, true}});
  const Module module(line.arguments[0]);
  HostController controller(kEditorSampleRate);
  Instance instance(module.Effect(), controller);
  // Before opening: the opening pushes every value to the controls.
  instance.SetUp(line);

  std::optional<HostWindow> window;
  if (line.window)
    window.emplace(module.Effect().titles.empty() ? module.Effect().identifier
                                                  : module.Effect().titles.front());
  HostViewContainer container(window ? window->Id() : 0, line.screenScale);
  const OpenEditor editor(module.Effect(), *instance.Effect(), container);
  if (window) window->Follow(editor.Gui().GetNativeChildWindow());

  // Both outputs ready before the gestures play.
  std::optional<OutputFile> png, state;
  if (!line.png.empty()) png.emplace(line.png);
  if (!line.stateOut.empty()) state.emplace(line.stateOut);

  const PanelPoints panel = PointsOf(editor.Gui());
  for (const EditorGesture& gesture : line.gestures) Play(editor.Gui(), panel, gesture);
  if (window) RunWindow(*window, editor.Gui());

  // Both written while the editor is open, so that the chunk's editor part holds its size and scale.
  if (png) {
    const AAX_Result result = editor.Gui().DrawToPNG(png->OpenablePath().c_str());
    if (result == AAX_ERROR_FILE_WRITE)
      throw HostError("cannot write " + line.png + ": " + std::strerror(errno));
    if (result != AAX_SUCCESS) throw HostError(Failure("the editor could not draw " + line.png, result));
  }
  if (state) {
    const std::vector<uint8_t> chunk = instance.SaveState();
    state->WriteAll(chunk.data(), chunk.size());
  }
  CommitOutputs({png ? &*png : nullptr, state ? &*state : nullptr});

  PrintEditor(editor.Gui());
  PrintValues(instance);
  return 0;
}
