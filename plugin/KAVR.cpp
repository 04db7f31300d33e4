/*
 * Builds the plug-in instance: the framework configuration, the parameters set up from
 * kParameterTable, and the editor hooks. The constructor's order matters. It initialises the
 * engine, then sets up each parameter in kParameterSetupOrder. It then calls OnParamChange for
 * every index, so EngineSettings already holds mapped numbers before the first audio block. Last,
 * it installs the editor's factory and layout callbacks.
 */
#include "plugin/KAVR.h"

#include "editor/Editor.h"
#include "plugin/Parameters.h"

iplug::PluginConfig MakePluginConfig() {
  iplug::PluginConfig config{};
  config.parameterCount = kParamCount;
  config.presetCount = 1;
  config.channelLayouts = "1-1 2-2";
  config.pluginTitle = "KAVR";
  config.productTitle = "KAVR";
  config.makerTitle = "Kelvaro";
  config.versionWord = 0x00030000;
  config.pluginCode = iplug::FourCharCode("Kav1");
  config.makerCode = iplug::FourCharCode("Kvro");
  config.initialLatency = 0;
  config.midiInput = false;
  config.midiOutput = false;
  config.mpeSupport = false;
  config.stateAsChunk = true;
  config.pluginCategory = 0;
  config.hasEditor = true;
  // The limits are half and double the default size: 259/2 truncates to 129, 2×259 = 518, 658/2 =
  // 329, 2×658 = 1316.
  config.editorWidth = 259;
  config.editorHeight = 658;
  config.editorMinWidth = 129;
  config.editorMaxWidth = 518;
  config.editorMinHeight = 329;
  config.editorMaxHeight = 1316;
  config.hostCanResize = false;
  config.bundleIdentifier = "";
  return config;
}

namespace {

// A kDouble row always gets the Output step, label and power-curve shape, which suits the table
// because only Output is kDouble there. Every other kind goes through the integer branch.
void SetUpParameter(iplug::IParam& param, const ParameterRow& row) {
  if (row.kind == ParameterRow::kDouble) {
    param.SetupDouble(row.name, row.defaultValue, row.minimum, row.maximum, kOutputStep, kOutputLabel,
                      iplug::IParam::kFlagsNone, "", iplug::IParam::ShapePowCurve(kOutputShapeExponent),
                      iplug::IParam::kUnitCustom, nullptr);
    return;
  }
  param.SetupInt(row.name, int(row.defaultValue), int(row.minimum), int(row.maximum), "", iplug::IParam::kFlagsNone,
                 "");
  // The texts are attached by their own value field, not by array position.
  for (int32_t t = 0; t < row.textCount; ++t) param.AddValueText(row.texts[t].value, row.texts[t].text);
}

}  // namespace

KAVR::KAVR(const iplug::CreationInfo& info) : iplug::IPlugAAX(info, MakePluginConfig()) {
  InitialiseEngine();
  // GetParam(index) and kParameterTable[index] agree because each table row sits at its
  // ParamIndex.
  for (ParamIndex index : kParameterSetupOrder) SetUpParameter(*GetParam(index), kParameterTable[index]);
  // Covers every index, including the one not set up. OnParamChange drops any value outside a
  // row's step range.
  for (int index = 0; index < kParamCount; ++index) OnParamChange(index);
  // Captures this, so the editor is built against this instance.
  graphicsFactory = [this] { return CreateEditorGraphics(*this); };
  layoutFunction = [](iplug::igraphics::IGraphics* graphics) { LayoutEditor(graphics); };
}

KAVR::~KAVR() = default;
