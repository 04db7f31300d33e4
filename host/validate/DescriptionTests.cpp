// The description the module registers and the host parameters of a new instance: what they are, and
// that every parameter's normalised positions map inside its range and back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "host/HostController.h"
#include "host/Instance.h"
#include "host/StemFormats.h"
#include "host/validate/KavrParameters.h"
#include "host/validate/Validator.h"

namespace {

// Sample rate given to the HostController of the one instance that CheckParameters creates; no
// audio is rendered through that instance.
constexpr double kRate = 48000.0;
// Number of random normalised positions drawn for each parameter in CheckMapping, and drawn again
// for Output's taper.
constexpr int kRandomPositions = 200;

// One expected component for each channel count. CheckDescription finds it by channel count alone,
// then compares the two type codes with the component's native and AudioSuite properties.
struct ExpectedComponent {
  int channels;
  AAX_EStemFormat stemFormat;
  uint32_t nativeType;
  uint32_t audioSuiteType;
};

// The size of this table is also the component count the effect must register, so an added entry
// raises that expected count as well.
constexpr ExpectedComponent kComponents[] = {
    {1, AAX_eStemFormat_Mono, AAX_FourCharCode("IEF1"), AAX_FourCharCode("IEA1")},
    {2, AAX_eStemFormat_Stereo, AAX_FourCharCode("IEF2"), AAX_FourCharCode("IEA2")},
};

// Properties that both components carry with the same value.
struct ExpectedProperty {
  AAX_EProperty property;
  const char* name;
  // Compared against an optional property. A property the component lacks never equals it and is
  // reported as missing.
  uint32_t value;
};

// Checked on each component that is found. A wrong value in both components gives two problems,
// one per component.
constexpr ExpectedProperty kCommonProperties[] = {
    {AAX_EProperty::ManufacturerID, "manufacturer", AAX_FourCharCode("Kvro")},
    {AAX_EProperty::ProductID, "product", AAX_FourCharCode("Kav1")},
    {AAX_EProperty::CanBypass, "can bypass", 1},
    {AAX_EProperty::UsesTransport, "uses transport", 1},
    {AAX_EProperty::LatencyContribution, "latency", 0},
};

// "Output": -96 + 108 n^0.17 dB at the normalised position n; 0 dB lies at 0.50015, 0.5 stands for -0.005.
constexpr double kOutputExponent = 0.17;
struct TaperPoint {
  double normalized, decibels, tolerance;
};
constexpr TaperPoint kOutputPoints[] = {
    {0.5, -0.005, 5e-4}, {0.50015, 0.0, 5e-4}, {0.0, -96, 0}, {1.0, 12, 0}};

// Collects every mismatch instead of stopping at the first. The one exception is a missing
// component, which skips that component's remaining checks.
void CheckDescription(const Module& module, Problems& problems) {
  const PackageDescription& package = module.Package();
  if (package.vendorName != "Kelvaro") problems.Add("vendor \"" + package.vendorName + "\", not \"Kelvaro\"");
  if (package.version != 0x30000u) problems.Add("the package version is not 3.0.0");
  // Only the count is checked here; the effect checked below comes from module.Effect() whatever
  // the count is.
  if (package.effects.size() != 1)
    problems.Add(std::to_string(package.effects.size()) + " effects registered");
  const EffectDescription& effect = module.Effect();
  // Requires at least three dots overall. An identifier with only one part before the required
  // suffix has two dots and fails.
  if (!effect.identifier.ends_with(".aax.KAVR") ||
      std::count(effect.identifier.begin(), effect.identifier.end(), '.') < 3)
    problems.Add("identifier \"" + effect.identifier + "\" is no reverse-domain name ending in .aax.KAVR");
  if (effect.titles != std::vector<std::string>{"KAVR"})
    problems.Add("the effect's titles are not just \"KAVR\"");
  if (effect.categoryBits != 0x40)
    problems.Add("category bits " + std::to_string(effect.categoryBits) + ", not 0x40");

  // Each of the two kinds must appear exactly once with a set procedure. An entry whose second
  // member is empty does not count, and a duplicate makes the count 2 and fails.
  for (AAX_EProcPtrID kind : {kAAX_ProcPtrID_Create_EffectParameters, kAAX_ProcPtrID_Create_EffectGUI}) {
    const auto count = std::count_if(effect.createProcs.begin(), effect.createProcs.end(),
                                     [kind](const auto& proc) { return proc.first == kind && proc.second; });
    if (count != 1)
      problems.Add(std::to_string(count) + " create procedures of kind " + std::to_string(kind));
  }

  if (effect.components.size() != std::size(kComponents))
    problems.Add(std::to_string(effect.components.size()) + " components, not 2");
  for (const ExpectedComponent& expected : kComponents) {
    const ComponentDescription* component = FindComponentForChannels(effect, expected.channels);
    // A label such as "1-1" for mono or "2-2" for stereo, used only in messages.
    const std::string which = std::to_string(expected.channels) + "-" + std::to_string(expected.channels);
    if (component == nullptr) {
      problems.Add("no " + which + " component with a render procedure");
      continue;
    }
    if (component->renderProcs.size() != 1)
      problems.Add("the " + which + " component has " + std::to_string(component->renderProcs.size()) +
                   " render procedures");
    // Compares the optional against the plain value, so an absent property always fails and prints
    // as "missing".
    auto check = [&](AAX_EProperty property, const char* name, uint32_t value) {
      const std::optional<uint32_t> actual = component->Property(property);
      if (actual != value)
        problems.Add("the " + which + " component's " + name + " is " +
                     (actual ? std::to_string(*actual) : std::string("missing")) + ", not " +
                     std::to_string(value));
    };
    for (const ExpectedProperty& property : kCommonProperties)
      check(property.property, property.name, property.value);
    check(AAX_EProperty::PlugInID_Native, "native type", expected.nativeType);
    check(AAX_EProperty::PlugInID_AudioSuite, "audiosuite type", expected.audioSuiteType);
    // Exactly one MIDI node, of transport type. Having no node fails just as having an extra one
    // does.
    const bool onlyTransport =
        component->midiNodes.size() == 1 && component->midiNodes[0].type == AAX_EMIDINodeType::Transport;
    if (!onlyTransport) problems.Add("the " + which + " component has MIDI nodes other than its transport");
    if (!component->meterIds.empty() || component->sideChainInputs != 0 || !component->auxOutputStems.empty())
      problems.Add("the " + which + " component declares meters, a side-chain or auxiliary outputs");
  }
}

// Inclusive bound, so tolerance 0 demands exact equality, which the taper's ends rely on. A NaN on
// either side never counts as close.
bool Close(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance;
}

// Positions 0 and 1, random ones and every step map inside the range and back.
void CheckMapping(const AAX_IParameter& parameter, TestContext& context, Problems& problems) {
  const std::string name = parameter.Name();
  const double minimum = parameter.Minimum(), maximum = parameter.Maximum();
  const double span = maximum - minimum;
  // Exact comparison: the ends must land on the minimum and maximum with no rounding.
  if (parameter.NormalizedToReal(0.0) != minimum || parameter.NormalizedToReal(1.0) != maximum)
    problems.Add(name + ": positions 0 and 1 do not map to the ends of its range");
  // Every type other than Double counts as stepped. Its values must be whole numbers, and each
  // integer step from minimum to maximum must map there and back.
  const bool whole = parameter.Type() != AAX_EParameterType::Double;
  for (int i = 0; i < kRandomPositions; ++i) {
    const double n = context.Uniform(0.0, 1.0);
    const double value = parameter.NormalizedToReal(n);
    // Written as a negated range test so that NaN fails too. The first value out of range ends
    // this parameter's mapping checks, while step and round-trip faults keep collecting.
    if (!(value >= minimum && value <= maximum)) {
      problems.Add(name + ": position " + std::to_string(n) + " maps to " + std::to_string(value) +
                   ", outside its range");
      return;
    }
    if (whole && value != std::round(value))
      problems.Add(name + ": position " + std::to_string(n) + " maps between steps");
    // The round trip is checked only for continuous parameters. For stepped ones many positions
    // share a step, so n cannot come back.
    if (!whole && !Close(parameter.RealToNormalized(value), n, 1e-9))
      problems.Add(name + ": position " + std::to_string(n) + " does not map back to itself");
  }
  if (whole)
    for (double step = minimum; step <= maximum; ++step)
      if (parameter.NormalizedToReal(parameter.RealToNormalized(step)) != step)
        problems.Add(name + ": step " + std::to_string(step) + " does not map back to itself");
  if (span <= 0) problems.Add(name + ": empty range");
}

// Builds one instance on its own HostController and inspects its parameters. The values set below
// change only that instance, which is dropped on return.
void CheckParameters(const Module& module, TestContext& context, Problems& problems) {
  HostController controller(kRate);
  Instance instance(module.Effect(), controller);
  AAX_IEffectParameters& effect = *instance.Effect();
  const std::vector<AAX_IParameter*> parameters = instance.HostParameters();
  // Compares the length of the host's list with the effect's own count. The message treats any
  // difference as null parameters at some index.
  if (int32_t(parameters.size()) != effect.GetNumberOfParameters())
    problems.Add("GetParameter gives null for some index below GetNumberOfParameters");
  if (parameters.size() != std::size(kExpectedParameters))
    problems.Add(std::to_string(parameters.size()) + " host parameters, not " +
                 std::to_string(std::size(kExpectedParameters)));

  // Insertion into the set fails on a repeat, so each extra occurrence of an identifier adds one
  // problem.
  std::set<std::string> identifiers;
  for (const AAX_IParameter* parameter : parameters)
    if (!identifiers.insert(parameter->Identifier()).second)
      problems.Add(std::string("two host parameters share the identifier ") + parameter->Identifier());
  if (effect.FindParameter(kAbsentIdentifier) != nullptr)
    problems.Add("a host parameter \"8\" exists; the curve selector has none");

  for (const ExpectedParameter& expected : kExpectedParameters) {
    // An entry with a null identifier stands for the master bypass, whose identifier is asked from
    // the effect.
    const char* identifier = expected.identifier ? expected.identifier : effect.GetMasterBypassParameterID();
    AAX_IParameter* parameter = effect.FindParameter(identifier);
    if (parameter == nullptr) {
      problems.Add(std::string("no host parameter \"") + identifier + "\" (" + expected.name + ")");
      continue;
    }
    const std::string name = expected.name;
    if (name != parameter->Name())
      problems.Add(std::string("parameter ") + identifier + " is named " + parameter->Name());
    if (parameter->Type() != expected.type) problems.Add(name + ": another type");
    if (parameter->Minimum() != expected.minimum || parameter->Maximum() != expected.maximum)
      problems.Add(name + ": range " + std::to_string(parameter->Minimum()) + " to " +
                   std::to_string(parameter->Maximum()));
    if (parameter->DefaultValue() != expected.defaultValue)
      problems.Add(name + ": default " + std::to_string(parameter->DefaultValue()));
    // Zero-filled, so a FormatValue that writes nothing leaves an empty string, which strlen then
    // catches.
    char text[64] = {};
    parameter->FormatValue(parameter->DefaultValue(), text, sizeof text);
    if (std::strlen(text) == 0) problems.Add(name + ": no display of its default");

    // A new instance holds the default.
    double normalized = NAN;
    // normalized starts as NaN, so a Get that writes nothing leaves NaN and Close fails.
    effect.GetParameterNormalizedValue(identifier, &normalized);
    if (!Close(parameter->NormalizedToReal(normalized), expected.defaultValue, 1e-9))
      problems.Add(name + ": a new instance holds " +
                   std::to_string(parameter->NormalizedToReal(normalized)));

    CheckMapping(*parameter, context, problems);

    // The host's values arrive as given, inside 0 to 1; a position that is not a number changes nothing.
    const double n = context.Uniform(0.0, 1.0);
    // A random position in range must read back exactly, so even a stepped parameter has to keep
    // the normalised value as given rather than snap it.
    effect.SetParameterNormalizedValue(identifier, n);
    effect.GetParameterNormalizedValue(identifier, &normalized);
    if (normalized != n)
      problems.Add(name + ": set to " + std::to_string(n) + ", reads " + std::to_string(normalized));
    // A NaN position must leave the value from the previous set, n, in place.
    effect.SetParameterNormalizedValue(identifier, NAN);
    effect.GetParameterNormalizedValue(identifier, &normalized);
    if (normalized != n) problems.Add(name + ": a position that is not a number changed it");
    // Any result inside 0 to 1 passes, so out-of-range positions may be clamped or ignored.
    for (const double outside : {-0.5, 1.5}) {
      effect.SetParameterNormalizedValue(identifier, outside);
      effect.GetParameterNormalizedValue(identifier, &normalized);
      if (!(normalized >= 0.0 && normalized <= 1.0))
        problems.Add(name + ": position " + std::to_string(outside) + " was kept outside 0 to 1");
    }
  }
  // Only here is a return code checked: an unknown identifier must be refused with this specific
  // error.
  if (effect.SetParameterNormalizedValue("no such parameter", 0.5) != AAX_ERROR_INVALID_PARAMETER_ID)
    problems.Add("an unknown identifier is not refused with AAX_ERROR_INVALID_PARAMETER_ID");

  // Skipped entirely when no parameter "1" exists.
  if (const AAX_IParameter* output = effect.FindParameter("1")) {
    for (const TaperPoint& point : kOutputPoints)
      if (!Close(output->NormalizedToReal(point.normalized), point.decibels, point.tolerance))
        problems.Add("Output at position " + std::to_string(point.normalized) + " is " +
                     std::to_string(output->NormalizedToReal(point.normalized)) + " dB, not " +
                     std::to_string(point.decibels));
    for (int i = 0; i < kRandomPositions; ++i) {
      const double n = context.Uniform(0.0, 1.0);
      // The formula is checked to 1e-9 at random positions. The loop stops at the first miss, so a
      // wrong taper adds one problem, not up to kRandomPositions.
      if (!Close(output->NormalizedToReal(n), -96 + 108 * std::pow(n, kOutputExponent), 1e-9)) {
        problems.Add("Output's taper is not -96 + 108 n^0.17 dB at n = " + std::to_string(n));
        break;
      }
    }
  }
}

}  // namespace

// Runs the description checks first, then the parameter checks, into one Problems list. The
// summary's parameter count comes from the expected table, not from what the instance reported.
Outcome DescriptionAndParameters(TestContext& context) {
  const Module& module = context.SharedModule();
  Problems problems;
  CheckDescription(module, problems);
  CheckParameters(module, context, problems);
  return problems.Result(
      "one effect with a mono and a stereo component, their codes, can-bypass and create "
      "procedures; " +
      std::to_string(std::size(kExpectedParameters)) +
      " host parameters with their names, ranges, defaults and tapers, every position mapping "
      "inside the range and back");
}
