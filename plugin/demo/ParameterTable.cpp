// Prints the parameter table of a created, initialised instance: what a host would list.
#include <cstdio>

#include "plugin/Factory.h"

namespace {

// Just enough host for Initialize: it reports 48000 Hz, accepts any latency and ignores parameter
// changes.
class DemoController final : public AAX_IController {
 public:
  AAX_Result GetSampleRate(double* sampleRate) const override {
    *sampleRate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
  void ParameterChangedByPlugin(AAX_CParamID, double) override {}
};

const char* TypeName(AAX_EParameterType type) {
  switch (type) {
    case AAX_EParameterType::Bool: return "bool";
    case AAX_EParameterType::Integer: return "integer";
    case AAX_EParameterType::Double: return "double";
  }
  // Returned for any value outside the three listed enumerators.
  return "?";
}

}  // namespace

int main() {
  // Returns null when allocation or construction throws, so the tool exits with status 1.
  AAX_CEffectParameters* instance = CreateParametersObject();
  if (instance == nullptr) {
    std::fprintf(stderr, "kavr_demo: the instance could not be created\n");
    return 1;
  }
  DemoController controller;
  // The parameter queries below come after this call.
  instance->Initialize(&controller);

  std::printf("%-12s %-14s %-8s %10s %10s %10s  %s\n", "identifier", "name", "type", "minimum", "maximum",
              "default", "taper");
  for (int32_t i = 0; i < instance->GetNumberOfParameters(); ++i) {
    const AAX_IParameter* p = instance->GetParameter(i);
    char display[64];
    // Shows the default through the parameter's own formatting, bounded by the 64-byte buffer.
    p->FormatValue(p->DefaultValue(), display, sizeof display);
    std::printf("%-12s %-14s %-8s %10g %10g %10s  %s\n", p->Identifier(), p->Name(), TypeName(p->Type()),
                p->Minimum(), p->Maximum(), display, p->TaperDescription());
  }
  // Released through its reference count rather than deleted, and before the controller it was
  // given leaves scope.
  instance->DropReference();
  return 0;
}
