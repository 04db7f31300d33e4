/*
 * Creates one default IParam per requested parameter; a count of zero or less leaves the list
 * empty.
 */
#include "platform/iplug/IEditorDelegate.h"

namespace iplug {

IEditorDelegate::IEditorDelegate(int parameterCount) {
  for (int i = 0; i < parameterCount; ++i) parameterList.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

}  // namespace iplug
