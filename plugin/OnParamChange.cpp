// Parameter values into engine settings: decibels become gains and steps become table values here, once
// per change, so that the audio thread only reads finished numbers.
#include <cmath>

#include "plugin/KAVR.h"

namespace {

constexpr double kGainStepsDb[] = {1.2, 2.0};
constexpr double kHighPots[] = {0.043, 0.088, 0.145, 0.22};
constexpr double kLowPots[] = {0.035, 0.088, 0.188};
constexpr double kPadExponents[] = {-0.5, -1.5};  // -10 dB and -30 dB

constexpr auto kRelaxed = std::memory_order_relaxed;

// How a stepped parameter's whole value n (already known to be below `values`) becomes settings.
struct StepMapping {
  int32_t values;
  void (*store)(EngineSettings& settings, int32_t n);
};

// Indexed by ParamIndex; index 0 ("Output") is used without truncation and has no row of its own.
constexpr StepMapping kStepMappings[kParamCount] = {
    {0, nullptr},
    {2, [](EngineSettings& s, int32_t n) { s.gainStepDb.store(kGainStepsDb[n], kRelaxed); }},
    {4, [](EngineSettings& s, int32_t n) { s.highPot.store(kHighPots[n], kRelaxed); }},
    {3, [](EngineSettings& s, int32_t n) { s.lowPot.store(kLowPots[n], kRelaxed); }},
    {21, [](EngineSettings& s, int32_t n) { s.levelSteps.store(n, kRelaxed); }},
    {2, [](EngineSettings& s, int32_t n) { s.oversampling.store(&kOversamplingCombinations[n], kRelaxed); }},
    {2, [](EngineSettings& s, int32_t n) { s.processingOn.store(n, kRelaxed); }},
    {2, [](EngineSettings& s, int32_t n) { s.saturationCurve.store(n, kRelaxed); }},
    {2, [](EngineSettings& s, int32_t n) { s.invertPolarity.store(n, kRelaxed); }},
    {2, [](EngineSettings& s, int32_t n) { s.padGain.store(std::pow(10.0, kPadExponents[n]), kRelaxed); }},
};

}  // namespace

void KAVR::OnParamChange(int paramIndex) {
  if (paramIndex < 0 || paramIndex >= kParamCount) return;
  const double v = GetParam(paramIndex)->currentValue.load(kRelaxed);
  if (paramIndex == kOutput) {
    settings.outputGain.store(std::pow(10.0, v / 20.0), kRelaxed);
    return;
  }
  // Truncation toward zero; a value that is not a number or lies outside int32 matches no row.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return;
  const int32_t n = static_cast<int32_t>(v);
  const StepMapping& mapping = kStepMappings[paramIndex];
  if (n < 0 || n >= mapping.values) return;
  mapping.store(settings, n);
}
