/*
 * Builds the plug-in's fixed identity from the configuration and saves or restores parameter state
 * as a flat run of values. WriteState, ReadState and StateMatches default to SerializeParams and
 * UnserializeParams, so the layout written by one must match what the other reads; a restore ends
 * by notifying the plug-in of every parameter.
 */
#include "platform/iplug/IPluginBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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
      mpeSupport(config.mpeSupport) {
  // Runs in the body, after every limit member has been set.
  SetEditorLimits({minWidth, maxWidth, minHeight, maxHeight});
}

std::string IPluginBase::GetPluginVersionString() const {
  char text[32];
  // 0x00010203 becomes "v1.2.3"; the longest possible text, "v65535.255.255", fits the buffer.
  std::snprintf(text, sizeof text, "v%d.%d.%d", (versionWord >> 16) & 0xFFFF, (versionWord >> 8) & 0xFF,
                versionWord & 0xFF);
  return text;
}

bool IPluginBase::StateMatches(const ChunkBuffer& chunk, int startPos) const {
  ChunkBuffer current;
  SerializeParams(current);
  // The start and length checks come before memcmp, so a negative start or a short chunk is never
  // read; with no parameters any start inside the chunk matches.
  return startPos >= 0 && chunk.Size() - startPos >= current.Size() &&
         std::memcmp(chunk.GetData() + startPos, current.GetData(), size_t(current.Size())) == 0;
}

bool IPluginBase::SerializeParams(ChunkBuffer& chunk) const {
  // Appends without clearing, so whatever the caller wrote earlier stays in front.
  for (int i = 0; i < NParams(); ++i) chunk.Put(GetParam(i)->Value());
  return true;
}

int IPluginBase::UnserializeParams(const ChunkBuffer& chunk, int pos) {
  for (int i = 0; i < NParams() && pos >= 0; ++i) {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    // Clamping lets a NaN through, and it would reach the engine: the parameter keeps its value instead.
    if (!std::isnan(value)) GetParam(i)->Set(value);
  }
  // Runs even after a short read, so the plug-in hears of every parameter.
  NotifyAllParams(kPresetRecall);
  return pos;
}

void IPluginBase::NotifyAllParams(EParamSource source) {
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, source, -1);
}

}  // namespace iplug
