/*
 * Indices outside 0..NParams()-1 are ignored; the editor queue gets the stored real value after
 * SetNormalized's mapping, not the normalized input.
 */
#include "platform/iplug/IPlugAPIBase.h"

namespace iplug {

void IPlugAPIBase::UpdateParameterFromHost(int paramIndex, double normalized) {
  if (paramIndex < 0 || paramIndex >= NParams()) return;
  GetParam(paramIndex)->SetNormalized(normalized);
  QueueValueForEditor(paramIndex, GetParam(paramIndex)->Value());
  OnParamChange(paramIndex, kHost, -1);
}

}  // namespace iplug
