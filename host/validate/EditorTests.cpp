// The editor as a host drives it: opened and closed twice, opened while audio runs, opened before the
// instance is initialised, open while a background thread restores states, and the process's locale as it
// was.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <optional>
#include <thread>

#include "host/HostError.h"
#include "host/validate/KavrParameters.h"
#include "host/validate/ValidationEditor.h"
#include "host/validate/ValidationHost.h"
#include "host/validate/Validator.h"

namespace {

constexpr double kRate = 48000.0;
constexpr std::pair<float, float> kEditorSize{259.f, 658.f};
constexpr std::pair<float, float> kClosed{0.f, 0.f};
constexpr int kRestores = 200;
// A locale the process is unlikely to have by chance, so that an editor that sets another is seen.
constexpr const char* kHostLocale = "C.UTF-8";

std::string Size(std::pair<float, float> size) {
  char text[48];
  std::snprintf(text, sizeof text, "%g x %g", double(size.first), double(size.second));
  return text;
}

void OpenAndCloseTwice(const Module& module, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  TestEditor editor(module, instance.Effect());
  for (int round = 1; round <= 2; ++round) {
    const std::string which = round == 1 ? "first" : "second";
    if (editor.Open() != AAX_SUCCESS) problems.Add("the " + which + " opening failed");
    editor.Pump();
    if (editor.ViewSize() != kEditorSize)
      problems.Add("opened the " + which + " time at " + Size(editor.ViewSize()));
    if (editor.Close() != AAX_SUCCESS) problems.Add("the " + which + " closing failed");
    if (editor.ViewSize() != kClosed)
      problems.Add("closed, the editor still measures " + Size(editor.ViewSize()));
  }
}

void OpenWhileAudioRuns(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  const Signal in = Noise(2, int64_t(kRate), 0.5f, context.Random());
  Signal out(2, in.Frames());
  int openings = 0;
  {
    BackgroundRender render(instance, in, out, 64);
    while (!render.Done()) {
      TestEditor editor(module, instance.Effect());
      if (editor.Open() != AAX_SUCCESS) problems.Add("an opening while audio ran failed");
      editor.Pump();
      ++openings;
    }
  }
  if (Scan(out).nonFinite > 0) problems.Add("the audio rendered while the editor opened is not finite");
  if (openings == 0) problems.Add("the audio ended before the editor could open");
}

void OpenBeforeInitialisation(const Module& module, TestContext& context, Problems& problems) {
  const auto create = reinterpret_cast<AAX_CCreateEffectParametersProc>(
      module.Effect().CreateProc(kAAX_ProcPtrID_Create_EffectParameters));
  AAX_IEffectParameters* effect = create != nullptr ? create() : nullptr;
  if (effect == nullptr) {
    problems.Add("no instance to open an editor for");
    return;
  }
  {
    TestEditor editor(module, *effect);
    if (editor.Open() != AAX_SUCCESS)
      problems.Add("the editor of an instance not yet initialised did not open");
    editor.Pump();
    ValidationController controller(kRate);
    if (effect->Initialize(&controller) != AAX_SUCCESS)
      problems.Add("the instance did not initialise with its editor open");
    editor.Pump();
    // The instance renders with its editor still open, through the component's own render procedure.
    const Signal in = Noise(2, 256, 0.5f, context.Random());
    Signal out(2, in.Frames());
    const float* inputs[2] = {in.channels[0].data(), in.channels[1].data()};
    float* outputs[2] = {out.channels[0].data(), out.channels[1].data()};
    AAX_SRenderInfo info{effect, inputs, 2, outputs, 2, 256};
    AAX_SRenderInfo* const instances[] = {&info};
    RenderProcForChannels(module, 2)(instances, instances + 1);
    if (Scan(out).nonFinite > 0)
      problems.Add("an instance initialised under its open editor renders non-finite audio");
  }
  effect->DropReference();
}

// Restores from a thread that is not the editor's, with other editor sizes in the chunks, while the editor's
// thread (here, the main one) pumps the editor.
void RestoreInTheBackground(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  TestEditor editor(module, instance.Effect());
  if (editor.Open() != AAX_SUCCESS) {
    problems.Add("the editor did not open for the background restores");
    return;
  }
  std::vector<std::vector<uint8_t>> chunks;
  for (int i = 0; i < kRestores; ++i) {
    std::vector<uint8_t> chunk = instance.Host().SaveState();
    const int32_t width = int32_t(context.Whole(129, 518)), height = int32_t(context.Whole(329, 1316));
    const float scale = float(context.Uniform(0.5, 2.0));
    std::memcpy(chunk.data(), &width, 4);
    std::memcpy(chunk.data() + 4, &height, 4);
    std::memcpy(chunk.data() + 8, &scale, 4);
    for (int place = 0; place < kChunkValues; ++place) {
      const double value = place == 0 ? context.Uniform(-96, 12) : double(context.Whole(0, 1));
      std::memcpy(chunk.data() + kEditorPrefixBytes + 8 * place, &value, 8);
    }
    chunks.push_back(chunk);
  }
  std::atomic<bool> done{false};
  std::atomic<int> drawAttempts{0};
  std::string failure;
  std::thread background([&] {
    try {
      for (size_t i = 0; i < chunks.size(); ++i) {
        // Half way, until the editor has tried to draw: however the threads are scheduled, a drawing
        // falls among the restores.
        if (i == chunks.size() / 2)
          while (drawAttempts.load(std::memory_order_acquire) == 0) std::this_thread::yield();
        instance.Host().RestoreState(chunks[i]);
      }
    } catch (const HostError& error) {
      failure = error.what();
    }
    done.store(true, std::memory_order_release);
  });
  // The editor's thread meanwhile: its timers, the pointer over the panel, and the panel drawn.
  const std::string picture = "/tmp/aaxhost-validate-" + std::to_string(getpid()) + ".png";
  int draws = 0;
  while (!done.load(std::memory_order_acquire)) {
    editor.Pump();
    editor.Gui().PostMouseEvent(
        {AAX_SEditorMouseEvent::Kind::Move, float(context.Whole(0, 258)), float(context.Whole(0, 657))});
    if (editor.Gui().DrawToPNG(picture.c_str()) == AAX_SUCCESS) ++draws;
    drawAttempts.fetch_add(1, std::memory_order_release);
  }
  background.join();
  std::remove(picture.c_str());
  if (draws == 0) problems.Add("the editor drew nothing while the background restores ran");
  if (!failure.empty()) problems.Add("a background restore failed: " + failure);
  // The last size reaches the editor on its own thread, at its next timer tick. The limit only keeps a
  // fault from hanging the run: a busy machine can hold the tick back for seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (instance.Host().SaveState() != chunks.back() && std::chrono::steady_clock::now() < deadline)
    editor.Pump();
  if (instance.Host().SaveState() != chunks.back())
    problems.Add(
        "after the background restores the chunk is not the last one restored (with its editor size)");
}

void CheckLocale(const Module& module, Problems& problems) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, kHostLocale) == nullptr) {
    problems.Add(std::string("the host's locale ") + kHostLocale + " is not installed");
    return;
  }
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::string cppBefore = std::locale().name();
  {
    TestInstance instance(module, 2, kRate);
    TestEditor editor(module, instance.Effect());
    editor.Open();
    editor.Pump();
    if (std::setlocale(LC_ALL, nullptr) != before)
      problems.Add(std::string("opening the editor set the locale to ") + std::setlocale(LC_ALL, nullptr));
    editor.Close();
  }
  if (std::setlocale(LC_ALL, nullptr) != before)
    problems.Add(std::string("the editor left the locale at ") + std::setlocale(LC_ALL, nullptr));
  if (std::locale().name() != cppBefore)
    problems.Add("the editor changed the global C++ locale to " + std::locale().name());
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace

Outcome Editor(TestContext& context) {
  if (context.Settings().skipGui) return Skip("--skip-gui");
  const Module& module = context.SharedModule();
  if (!HasEditor(module)) return Skip("the effect registers no editor create procedure");
  Problems problems;
  OpenAndCloseTwice(module, problems);
  OpenWhileAudioRuns(module, context, problems);
  OpenBeforeInitialisation(module, context, problems);
  RestoreInTheBackground(module, context, problems);
  CheckLocale(module, problems);
  return problems.Result("opened off-screen and closed twice at " + Size(kEditorSize) +
                         "; opened while audio ran and before the instance was initialised; open through " +
                         std::to_string(kRestores) +
                         " restores from a background thread; the locale unchanged");
}
