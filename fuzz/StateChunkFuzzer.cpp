// Arbitrary bytes as a state chunk: SetStateChunk and CompareStateChunk on them, then what a host relies
// on afterwards, and the same bytes restored into an instance whose editor is open off-screen, drawn once.
// The first byte says which identifier the chunk comes with: the plug-in's (even) or the next four bytes
// (odd). The data is copied to a block of its exact size, so that the address sanitizer sees any read past
// its end.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/IPlugAAX.h"
#include "plugin/Factory.h"

namespace {

constexpr AAX_CTypeID kChunkId = AAX_FourCharCode("Kav1");
constexpr int kChunkSize = 92;
constexpr int kEditorPrefix = 12;
constexpr int kFrames = 64;

struct Controller final : AAX_IController {
  AAX_Result GetSampleRate(double* rate) const override {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
  void ParameterChangedByPlugin(AAX_CParamID, double) override {}
};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "state fuzzer: %s\n", what);
  std::abort();
}

// Owns one reference to a new, initialised instance.
struct Plugin {
  Plugin() : effect(CreateParametersObject()) {
    Require(effect != nullptr, "no instance");
    Require(effect->Initialize(&controller) == AAX_SUCCESS, "the instance did not initialise");
  }
  ~Plugin() { effect->DropReference(); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  KAVR& Kavr() const { return *static_cast<KAVR*>(effect); }

  std::vector<uint8_t> Save() const {
    int32_t size = 0;
    Require(effect->GetStateChunkSize(kChunkId, &size) == AAX_SUCCESS && size == kChunkSize, "chunk size");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    AAX_SStateChunk record{size, kChunkId, data.data()};
    Require(effect->GetStateChunk(kChunkId, &record) == AAX_SUCCESS && record.dataSize == size, "chunk");
    return data;
  }

  AAX_Result Restore(std::vector<uint8_t>& data, AAX_CTypeID id) {
    const AAX_SStateChunk record{int32_t(data.size()), id, data.data()};
    return effect->SetStateChunk(id, &record);
  }

  bool Matches(std::vector<uint8_t>& data, AAX_CTypeID id) const {
    const AAX_SStateChunk record{int32_t(data.size()), id, data.data()};
    AAX_CBoolean equal = 2;
    Require(effect->CompareStateChunk(&record, &equal) == AAX_SUCCESS, "CompareStateChunk failed");
    Require(equal == 0 || equal == 1, "CompareStateChunk answered neither yes nor no");
    return equal == 1;
  }

  // One stereo block of a fixed signal through the framework's render callback; true when it is finite.
  bool RendersFinite() {
    float in[2][kFrames], out[2][kFrames];
    for (int i = 0; i < kFrames; ++i) in[0][i] = in[1][i] = float(std::sin(0.1 * i)) * 0.9f;
    const float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    AAX_SRenderInfo info{effect, inputs, 2, outputs, 2, kFrames};
    AAX_SRenderInfo* infos[1] = {&info};
    iplug::RenderCallback(infos, infos + 1);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        if (!std::isfinite(out[c][i])) return false;
    return true;
  }

  Controller controller;
  AAX_CEffectParameters* effect;
};

// The host's side of an editor opened off-screen at 100 %.
struct OffScreen final : AAX_IViewContainer {
  uint64_t GetNativeWindow() const override { return 0; }
  float GetScreenScale() const override { return 1.f; }
  AAX_CBoolean HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return 0; }
  void BeginParameterGesture(AAX_CParamID) override {}
  void EndParameterGesture(AAX_CParamID) override {}
  void SetViewSize(float width, float height) override {
    Require(std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0,
            "the editor told the host a view size that is no size");
  }
};

// An instance with its editor open off-screen, for as long as it lives.
struct PluginWithEditor {
  PluginWithEditor() : gui((gModuleInstance = win::CurrentModuleHandle(), iplug::CreateGuiObject())) {
    Require(gui->Initialize(plugin.effect) == AAX_SUCCESS, "the editor object refused its instance");
    Require(gui->SetViewContainer(&container) == AAX_SUCCESS, "the editor did not open");
  }
  ~PluginWithEditor() {
    gui->SetViewContainer(nullptr);
    gui->DropReference();
  }
  PluginWithEditor(const PluginWithEditor&) = delete;
  PluginWithEditor& operator=(const PluginWithEditor&) = delete;

  Plugin plugin;
  OffScreen container;
  AAX_IEffectGUI* gui;
};

// The chunk restored while the instance's editor is open, then drawn: the editor keeps a size it may
// have, and the values stay numbers inside their ranges. Each input gets an instance of its own; one
// editor kept open for the whole run keeps the images decoded, so that an input costs no decoding.
void RestoreIntoAnOpenEditor(std::vector<uint8_t>& chunk) {
  static PluginWithEditor keepsImagesDecoded;
  PluginWithEditor open;
  Plugin& plugin = open.plugin;
  plugin.Restore(chunk, kChunkId);
  auto& graphics = *static_cast<iplug::igraphics::IGraphicsWin*>(plugin.Kavr().GetUI());
  Require(plugin.Kavr().IsEditorSize({graphics.Width(), graphics.Height(), graphics.GetDrawScale()}),
          "the open editor took a size it may not have");
  Require(graphics.DrawToSurface() != nullptr, "the open editor did not draw");
  for (int i = 0; i < kParamCount; ++i) {
    const iplug::IParam& param = *plugin.Kavr().GetParam(i);
    Require(param.Value() >= param.GetMin() && param.Value() <= param.GetMax(),
            "a value restored under the open editor is outside its range");
  }
}

AAX_CTypeID BigEndian(const uint8_t* bytes) {
  return (AAX_CTypeID(bytes[0]) << 24) | (AAX_CTypeID(bytes[1]) << 16) | (AAX_CTypeID(bytes[2]) << 8) |
         bytes[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool otherId = (data[0] & 1) != 0 && size >= 5;
  const AAX_CTypeID id = otherId ? BigEndian(data + 1) : kChunkId;
  const size_t offset = otherId ? 5 : 1;
  std::vector<uint8_t> chunk(data + offset, data + size);

  Plugin plugin;
  const std::vector<uint8_t> before = plugin.Save();
  const AAX_Result restored = plugin.Restore(chunk, id);
  const bool matches = plugin.Matches(chunk, id);
  if (id != kChunkId) {
    Require(restored == AAX_ERROR_INVALID_CHUNK_ID, "a foreign chunk was not refused");
    Require(plugin.Save() == before, "a foreign chunk changed the state");
    Require(matches, "a foreign chunk does not compare equal");
    return 0;
  }
  Require(restored == AAX_SUCCESS, "SetStateChunk did not succeed");

  // Every value a number inside its parameter's range, whatever the bytes held.
  std::vector<uint8_t> saved = plugin.Save();
  for (int i = 0; i < kParamCount; ++i) {
    double value = 0;
    std::memcpy(&value, saved.data() + kEditorPrefix + 8 * i, sizeof value);
    const iplug::IParam& param = *plugin.Kavr().GetParam(i);
    Require(value >= param.GetMin() && value <= param.GetMax(), "a restored value outside its range");
  }
  // The editor prefix takes no part in the comparison; the values, stored as they were read, do.
  const bool sameValues = chunk.size() >= size_t(kChunkSize) &&
                          std::memcmp(chunk.data() + kEditorPrefix, saved.data() + kEditorPrefix,
                                      size_t(kChunkSize - kEditorPrefix)) == 0;
  Require(!sameValues || matches, "a chunk of the values held now does not compare equal");
  Require(plugin.Matches(saved, kChunkId), "the chunk saved after a restore does not compare equal");
  Require(plugin.RendersFinite(), "a restored state renders a sample that is not finite");

  // The saved chunk restores into a new instance as it is.
  Plugin fresh;
  Require(fresh.Restore(saved, kChunkId) == AAX_SUCCESS, "a saved chunk was refused");
  Require(fresh.Save() == saved, "a saved chunk does not restore to itself");

  RestoreIntoAnOpenEditor(chunk);
  return 0;
}
