/*
 * Implements the base effect-parameters object: a list of owned host parameters found by
 * identifier, host changes that are checked and passed to the effect's hook, and plug-in changes
 * reported to the stored controller. Initialize stores the controller and then calls EffectInit,
 * where the parameters are registered.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* hostController) {
  // Stored before EffectInit, so registration code can already reach the controller.
  controller = hostController;
  return EffectInit();
}

AAX_IParameter* AAX_CEffectParameters::GetParameter(int32_t index) {
  if (index < 0 || index >= int32_t(parameters.size())) return nullptr;
  return parameters[size_t(index)].get();
}

AAX_CParameter* AAX_CEffectParameters::FindCParameter(AAX_CParamID identifier) const {
  if (identifier == nullptr) return nullptr;
  // Linear search comparing string contents; the first match wins.
  for (const auto& parameter : parameters)
    if (std::strcmp(parameter->Identifier(), identifier) == 0) return parameter.get();
  return nullptr;
}

AAX_IParameter* AAX_CEffectParameters::FindParameter(AAX_CParamID identifier) { return FindCParameter(identifier); }

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID identifier, double normalized) {
  AAX_CParameter* parameter = FindCParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(normalized)) return AAX_SUCCESS;  // not a position: the parameter keeps its value
  // Out-of-range values are clamped, e.g. 1.5 is stored as 1.0, and the clamped value is what the
  // hook receives.
  normalized = std::clamp(normalized, 0.0, 1.0);
  parameter->SetNormalizedValue(normalized);
  UpdateParameterNormalizedValue(identifier, normalized);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID identifier, double* normalized) const {
  const AAX_CParameter* parameter = FindCParameter(identifier);
  // A null out-pointer also returns the invalid-identifier code.
  if (parameter == nullptr || normalized == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *normalized = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SendParameterToHost(AAX_CParamID identifier, double normalized) {
  AAX_CParameter* parameter = FindCParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->SetNormalizedValue(normalized);
  if (controller != nullptr) controller->ParameterChangedByPlugin(identifier, normalized);
  return AAX_SUCCESS;
}
