// The framework's plug-in base: names, codes, version, presets and editor size taken from the configuration.
#pragma once

#include <string>
#include <vector>

#include "platform/iplug/ChunkBuffer.h"
#include "platform/iplug/IGEditorDelegate.h"
#include "platform/iplug/PluginConfig.h"

namespace iplug {

class IPluginBase : public igraphics::IGEditorDelegate {
 public:
  struct Preset {
    std::string name;
  };

  explicit IPluginBase(const PluginConfig& config);

  const std::string& GetPluginName() const { return pluginTitle; }
  const std::string& GetProductName() const { return productTitle; }
  const std::string& GetMakerName() const { return makerTitle; }
  int32_t GetPluginVersion() const { return versionWord; }
  // "v%d.%d.%d" from the upper 16 bits, the next byte and the lowest byte.
  std::string GetPluginVersionString() const;
  int32_t GetUniqueID() const { return pluginCode; }
  int32_t GetMakerID() const { return makerCode; }
  const std::vector<Preset>& GetPresets() const { return presets; }
  bool DoesStateChunks() const { return stateAsChunk; }
  int32_t GetPluginCategory() const { return pluginCategory; }
  bool HasEditor() const { return hasEditor; }
  int32_t GetEditorWidth() const { return editorWidth; }
  int32_t GetEditorHeight() const { return editorHeight; }
  int32_t GetMinWidth() const { return minWidth; }
  int32_t GetMaxWidth() const { return maxWidth; }
  int32_t GetMinHeight() const { return minHeight; }
  int32_t GetMaxHeight() const { return maxHeight; }
  bool GetHostResizeEnabled() const { return hostCanResize; }
  const std::string& GetBundleID() const { return bundleIdentifier; }
  bool DoesMIDIIn() const { return midiInput; }
  bool DoesMIDIOut() const { return midiOutput; }
  bool DoesMPE() const { return mpeSupport; }

  // Main thread, from the host's chunk requests: the plug-in's whole state. The defaults hold the parameter
  // values alone; a plug-in that saves more overrides all three.
  virtual bool WriteState(ChunkBuffer& chunk) const { return SerializeParams(chunk); }
  // Returns the position after the data read, or -1 when the data ended early.
  virtual int ReadState(const ChunkBuffer& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  // Whether the stored state at startPos equals the current one; the default compares the bytes.
  virtual bool StateMatches(const ChunkBuffer& chunk, int startPos) const;

  // Appends every parameter's value as float64, in index order.
  bool SerializeParams(ChunkBuffer& chunk) const;
  // Reads the values from pos while the data lasts; a value that does not fit stores 0.0 and ends the read
  // with position -1. Then tells the plug-in about every parameter. Returns the position after the data.
  int UnserializeParams(const ChunkBuffer& chunk, int pos);
  // OnParamChange for every index in ascending order.
  void NotifyAllParams(EParamSource source);

 private:
  std::string pluginTitle;
  std::string productTitle;
  std::string makerTitle;
  int32_t versionWord;
  int32_t pluginCode;
  int32_t makerCode;
  std::vector<Preset> presets;
  bool stateAsChunk;
  int32_t pluginCategory;
  bool hasEditor;
  int32_t editorWidth;
  int32_t editorHeight;
  int32_t minWidth;
  int32_t maxWidth;
  int32_t minHeight;
  int32_t maxHeight;
  bool hostCanResize;
  std::string bundleIdentifier;
  bool midiInput;
  bool midiOutput;
  bool mpeSupport;
};

}  // namespace iplug
