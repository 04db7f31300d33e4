// The graphics editor's delegate: the two callbacks that build and lay out the editor.
#pragma once

#include <functional>

#include "platform/iplug/IEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public IEditorDelegate {
 public:
  explicit IGEditorDelegate(int parameterCount) : IEditorDelegate(parameterCount) {}

  // User-interface thread, when the editor opens: the factory's graphics object, or null while it is empty.
  IGraphics* BuildGraphics() { return graphicsFactory ? graphicsFactory() : nullptr; }

  // User-interface thread, once the editor's window exists.
  void RunLayout(IGraphics* graphics) {
    if (layoutFunction) layoutFunction(graphics);
  }

  std::function<IGraphics*()> graphicsFactory;
  std::function<void(IGraphics*)> layoutFunction;
};

}  // namespace iplug::igraphics
