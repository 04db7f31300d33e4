// The SDK's base of an effect-parameters object: the host parameters it registers, the host's controller,
// and the reference count.
#pragma once

#include <memory>
#include <vector>

#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/CACFUnknown.h"

class AAX_CEffectParameters : public AAX_IEffectParameters, public CACFUnknown {
 public:
  AAX_CEffectParameters() = default;
  ~AAX_CEffectParameters() override = default;

  uint32_t AddReference() override { return CACFUnknown::AddReference(); }
  uint32_t DropReference() override { return CACFUnknown::DropReference(); }

  AAX_Result Initialize(AAX_IController* controller) override;
  // Nothing to prepare in the base.
  AAX_Result StartProcessing(int32_t /*maxBlockFrames*/) override { return AAX_SUCCESS; }

  int32_t GetNumberOfParameters() const override { return int32_t(parameters.size()); }
  AAX_IParameter* GetParameter(int32_t index) override;
  AAX_IParameter* FindParameter(AAX_CParamID identifier) override;
  AAX_CParamID GetMasterBypassParameterID() const override { return kMasterBypassID; }
  AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double normalized) override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* normalized) const override;

  static constexpr const char* kMasterBypassID = "MasterBypass";

 protected:
  // Main thread, from Initialize: the effect registers its host parameters here.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  // Main thread: a host change has been stored in the host parameter.
  virtual void UpdateParameterNormalizedValue(AAX_CParamID /*identifier*/, double /*normalized*/) {}

  void AddParameter(std::unique_ptr<AAX_CParameter> parameter) { parameters.push_back(std::move(parameter)); }
  AAX_CParameter* FindCParameter(AAX_CParamID identifier) const;

  // The plug-in's own change of a host parameter: stored and told to the host, without echo.
  AAX_Result SendParameterToHost(AAX_CParamID identifier, double normalized);

  AAX_IController* Controller() const { return controller; }

 private:
  AAX_IController* controller = nullptr;
  std::vector<std::unique_ptr<AAX_CParameter>> parameters;
};
