// The host's side of an open editor, on the editor object's interfaces alone: a view container that
// records what the editor tells the host, and the command-line host's gesture driver, which scripts mouse
// input in surface pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/GestureDriver.h"
#include "platform/aax/AAX_IEffectGUI.h"

struct RecordingViewContainer final : AAX_IViewContainer {
  uint64_t window = 0;
  float screenScale = 1.f;
  bool takePresses = false;
  std::vector<std::pair<std::string, uint32_t>> offeredPresses;
  std::vector<std::string> gestures;  // "begin 5", "end 5"
  std::vector<std::pair<float, float>> sizes;

  uint64_t GetNativeWindow() const override { return window; }
  float GetScreenScale() const override { return screenScale; }
  AAX_CBoolean HandleParameterMouseDown(AAX_CParamID identifier, uint32_t modifiers) override {
    offeredPresses.emplace_back(identifier, modifiers);
    return takePresses;
  }
  void BeginParameterGesture(AAX_CParamID identifier) override {
    gestures.push_back(std::string("begin ") + identifier);
  }
  void EndParameterGesture(AAX_CParamID identifier) override {
    gestures.push_back(std::string("end ") + identifier);
  }
  void SetViewSize(float width, float height) override { sizes.emplace_back(width, height); }
};

// Every scripted event is expected to reach the open editor.
inline void ExpectPosted(AAX_Result result) {
  EXPECT_EQ(result, AAX_SUCCESS);
}
