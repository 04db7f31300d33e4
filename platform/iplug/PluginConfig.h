// The plug-in's fixed configuration, filled by the plug-in's constructor and taken over by the framework's
// base constructor; and the creation record of an instance.
#pragma once

#include <cstdint>

namespace iplug {

struct PluginConfig {
  int32_t parameterCount;
  int32_t presetCount;
  const char* channelLayouts;
  const char* pluginTitle;
  const char* productTitle;
  const char* makerTitle;
  int32_t versionWord;
  int32_t pluginCode;
  int32_t makerCode;
  int32_t initialLatency;
  bool midiInput;
  bool midiOutput;
  bool mpeSupport;
  bool stateAsChunk;
  int32_t pluginCategory;
  bool hasEditor;
  int32_t editorWidth;
  int32_t editorHeight;
  int32_t editorMinWidth;
  int32_t editorMaxWidth;
  int32_t editorMinHeight;
  int32_t editorMaxHeight;
  bool hostCanResize;
  const char* bundleIdentifier;
};

// What an instance is created with; under this host interface it carries nothing.
struct CreationInfo {};

// A four-character code packed with the first character in the most significant byte.
constexpr int32_t FourCharCode(const char (&code)[5]) {
  return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                 (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

}  // namespace iplug
