// The instance as the host holds it: reference count, initialisation, host parameters.
#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IParameter.h"

class AAX_IEffectParameters {
 public:
  virtual uint32_t AddReference() = 0;
  virtual uint32_t DropReference() = 0;

  // Main thread, once, before the first render call.
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;

  // Host parameters, in registration order; the master bypass among them.
  virtual int32_t GetNumberOfParameters() const = 0;
  virtual AAX_IParameter* GetParameter(int32_t index) = 0;
  virtual AAX_IParameter* FindParameter(AAX_CParamID identifier) = 0;
  virtual AAX_CParamID GetMasterBypassParameterID() const = 0;

  // Main thread (automation): the host sets a parameter's normalised value.
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double normalized) = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* normalized) const = 0;

 protected:
  // Released through DropReference only.
  virtual ~AAX_IEffectParameters() = default;
};
