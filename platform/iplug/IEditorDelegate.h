// The editor's side of the plug-in: the parameter list and the parameter-change notifications.
#pragma once

#include <memory>
#include <vector>

#include "platform/iplug/IParam.h"

namespace iplug {

class IEditorDelegate {
 public:
  explicit IEditorDelegate(int parameterCount);
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;
  virtual ~IEditorDelegate();

  // Thread of the change (main, user interface, or the constructing thread): forwards the index alone.
  virtual void OnParamChange(int paramIndex, EParamSource /*source*/, int /*sampleOffset*/) {
    OnParamChange(paramIndex);
  }
  // Thread of the change; must not block.
  virtual void OnParamChange(int /*paramIndex*/) {}

  IParam* GetParam(int paramIndex) { return parameterList[size_t(paramIndex)].get(); }
  const IParam* GetParam(int paramIndex) const { return parameterList[size_t(paramIndex)].get(); }
  int NParams() const { return int(parameterList.size()); }

 protected:
  std::vector<std::unique_ptr<IParam>> parameterList;
};

}  // namespace iplug
