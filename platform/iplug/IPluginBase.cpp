#include "platform/iplug/IPluginBase.h"

#include <algorithm>
#include <cstdio>

namespace iplug {

IPluginBase::IPluginBase(const PluginConfig& config)
    : IGEditorDelegate(config.parameterCount),
      pluginTitle(config.pluginTitle),
      productTitle(config.productTitle),
      makerTitle(config.makerTitle),
      versionWord(config.versionWord),
      pluginCode(config.pluginCode),
      makerCode(config.makerCode),
      presets(size_t(std::max(config.presetCount, 0)), Preset{"empty"}),
      stateAsChunk(config.stateAsChunk),
      pluginCategory(config.pluginCategory),
      hasEditor(config.hasEditor),
      editorWidth(config.editorWidth),
      editorHeight(config.editorHeight),
      minWidth(std::min(config.editorMinWidth, config.editorMaxWidth)),
      maxWidth(std::max(config.editorMinWidth, config.editorMaxWidth)),
      minHeight(std::min(config.editorMinHeight, config.editorMaxHeight)),
      maxHeight(std::max(config.editorMinHeight, config.editorMaxHeight)),
      hostCanResize(config.hostCanResize),
      bundleIdentifier(config.bundleIdentifier != nullptr ? config.bundleIdentifier : ""),
      midiInput(config.midiInput),
      midiOutput(config.midiOutput),
      mpeSupport(config.mpeSupport) {}

std::string IPluginBase::GetPluginVersionString() const {
  char text[32];
  std::snprintf(text, sizeof text, "v%d.%d.%d", (versionWord >> 16) & 0xFFFF, (versionWord >> 8) & 0xFF,
                versionWord & 0xFF);
  return text;
}

}  // namespace iplug
