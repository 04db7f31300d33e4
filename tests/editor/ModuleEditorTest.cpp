// The built module's editor as a host reaches it: loaded by path, registered, an instance and then an
// editor object from the description's create procedures, opened off-screen, a click scripted, a PNG
// drawn, the state chunk read with the editor open. Links none of the module's code.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/aax/AAX_Exports.h"
#include "tests/description/RecordingHost.h"
#include "tests/editor/RecordingViewContainer.h"

namespace {

// The host's controller for the instance: it reports a fixed 48 kHz rate and records each
// parameter change the plug-in reports, in order.
struct Controller final : AAX_IController {
  std::vector<std::pair<std::string, double>> changes;
  AAX_Result GetSampleRate(double* rate) const override {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
  void ParameterChangedByPlugin(AAX_CParamID identifier, double normalized) override {
    changes.emplace_back(identifier, normalized);
  }
};

TEST(ModuleEditor, AHostOpensTheModulesEditorFromItsDescriptionClicksASwitchAndDrawsThePanel) {
  // KAVR_MODULE names the built module. RTLD_NOW resolves every symbol at load, so an unresolved
  // one fails here and not partway through the test.
  void* module = dlopen(KAVR_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto registerPlugin = reinterpret_cast<ACFRegisterPluginProc>(dlsym(module, "ACFRegisterPlugin"));
  RecordingCollection collection;
  ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
  AAX_CCreateEffectParametersProc createInstance = nullptr;
  AAX_CCreateEffectGUIProc createEditor = nullptr;
  // The effect's create procedures are looked up by kind; the instance and the editor each come
  // from one of them.
  for (const auto& [kind, proc] : collection.Effect().createProcs) {
    if (kind == kAAX_ProcPtrID_Create_EffectParameters)
      createInstance = reinterpret_cast<AAX_CCreateEffectParametersProc>(proc);
    if (kind == kAAX_ProcPtrID_Create_EffectGUI)
      createEditor = reinterpret_cast<AAX_CCreateEffectGUIProc>(proc);
  }
  ASSERT_NE(createInstance, nullptr);
  ASSERT_NE(createEditor, nullptr);

  Controller controller;
  AAX_IEffectParameters* instance = createInstance();
  // The instance is initialised with the controller before the editor is initialised with the
  // instance.
  ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
  AAX_IEffectGUI* editor = createEditor();
  ASSERT_EQ(editor->Initialize(instance), AAX_SUCCESS);
  RecordingViewContainer container;
  ASSERT_EQ(editor->SetViewContainer(&container), AAX_SUCCESS);
  float width = 0, height = 0;
  editor->GetViewSize(&width, &height);
  // At screen scale 1 the editor reports a panel of 259 by 658.
  EXPECT_EQ(std::pair(width, height), std::pair(259.f, 658.f));

  // The click is given in surface pixels, and ExpectPosted checks that each scripted event reached
  // the editor. It sets parameter "7" to 0, which shows up once as a change reported to the
  // controller and once as a begin/end gesture pair on the container.
  GestureDriver(*editor, ExpectPosted).Click(128, 31);
  double bypass = -1;
  instance->GetParameterNormalizedValue("7", &bypass);
  EXPECT_EQ(bypass, 0.0);
  using Change = std::pair<std::string, double>;
  EXPECT_EQ(controller.changes, std::vector<Change>{Change("7", 0.0)});
  EXPECT_EQ(container.gestures, (std::vector<std::string>{"begin 7", "end 7"}));

  int32_t size = 0;
  // The chunk is read while the editor is open; its first 8 bytes are two int32 values and the
  // next 4 bytes a float, here 259, 658 and a scale of 1.
  instance->GetStateChunkSize(AAX_FourCharCode("Kav1"), &size);
  std::vector<uint8_t> chunk(static_cast<size_t>(size));
  AAX_SStateChunk record{size, AAX_FourCharCode("Kav1"), chunk.data()};
  ASSERT_EQ(instance->GetStateChunk(AAX_FourCharCode("Kav1"), &record), AAX_SUCCESS);
  int32_t prefix[2];
  float scale = 0;
  std::memcpy(prefix, chunk.data(), 8);
  std::memcpy(&scale, chunk.data() + 8, 4);
  EXPECT_EQ(prefix[0], 259);
  EXPECT_EQ(prefix[1], 658);
  EXPECT_EQ(scale, 1.f);

  // The PNG is written to the working directory, and its size in pixels matches the view size at
  // scale 1.
  ASSERT_EQ(editor->DrawToPNG("module-panel.png"), AAX_SUCCESS);
  cairo_surface_t* png = cairo_image_surface_create_from_png("module-panel.png");
  EXPECT_EQ(cairo_image_surface_get_width(png), 259);
  EXPECT_EQ(cairo_image_surface_get_height(png), 658);
  cairo_surface_destroy(png);

  // The container is detached first, the editor is dropped before the instance it was initialised
  // with, and the module is closed last, after no object from it is still in use.
  EXPECT_EQ(editor->SetViewContainer(nullptr), AAX_SUCCESS);
  editor->DropReference();
  instance->DropReference();
  dlclose(module);
}

}  // namespace
