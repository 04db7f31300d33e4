// The framework's plug-in API base: the road of a host's parameter change into the plug-in.
#pragma once

#include "platform/iplug/IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase {
 public:
  explicit IPlugAPIBase(const PluginConfig& config) : IPluginBase(config) {}

  // Main thread (automation): stores the constrained real value, queues it for the editor, then tells the
  // plug-in.
  void UpdateParameterFromHost(int paramIndex, double normalized);
};

}  // namespace iplug
