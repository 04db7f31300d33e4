// `aaxhost describe`: what the module registered, then the host parameters of one instance.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/HostController.h"
#include "host/Instance.h"
#include "host/Listing.h"
#include "host/Module.h"
#include "host/StemFormats.h"

namespace {

// The rate of the instance whose parameters are listed; a host describes at some rate.
constexpr double kDescribeSampleRate = 48000.0;

// How a property's 32-bit value is printed.
enum class ValueKind { FourCharCode, StemFormat, Number };

struct PropertyFormat {
  AAX_EProperty property;
  const char* label;
  ValueKind kind;
};

// A property missing from this table is printed under its number as a plain decimal value.
constexpr PropertyFormat kPropertyFormats[] = {
    {AAX_EProperty::ManufacturerID, "manufacturer", ValueKind::FourCharCode},
    {AAX_EProperty::ProductID, "product", ValueKind::FourCharCode},
    {AAX_EProperty::PlugInID_Native, "native type", ValueKind::FourCharCode},
    {AAX_EProperty::PlugInID_AudioSuite, "audiosuite type", ValueKind::FourCharCode},
    {AAX_EProperty::InputStemFormat, "input stem format", ValueKind::StemFormat},
    {AAX_EProperty::OutputStemFormat, "output stem format", ValueKind::StemFormat},
    {AAX_EProperty::HybridInputStemFormat, "hybrid input stem format", ValueKind::StemFormat},
    {AAX_EProperty::HybridOutputStemFormat, "hybrid output stem format", ValueKind::StemFormat},
    {AAX_EProperty::CanBypass, "can bypass", ValueKind::Number},
    {AAX_EProperty::LatencyContribution, "latency", ValueKind::Number},
    {AAX_EProperty::UsesTransport, "uses transport", ValueKind::Number},
    {AAX_EProperty::SupportsSideChainInput, "side-chain input", ValueKind::Number},
    {AAX_EProperty::UsesHostGeneratedGUI, "host-generated editor", ValueKind::Number},
};

// Indexed by node.type; a type past the end of this table prints as "?".
constexpr const char* kMidiNodeTypes[] = {"global", "input", "output", "transport"};  // by AAX_EMIDINodeType

struct CreateProcKind {
  AAX_EProcPtrID kind;
  const char* name;
};
// A create procedure of any kind not listed here prints as "kind N".
constexpr CreateProcKind kCreateProcKinds[] = {
    {kAAX_ProcPtrID_Create_EffectParameters, "effect parameters"},
    {kAAX_ProcPtrID_Create_EffectGUI, "editor"},
};

// Indexed by the parameter's type; a type past the end of this table prints as "?".
constexpr const char* kParameterTypes[] = {"bool", "integer", "double"};  // by AAX_EParameterType

std::string Hex(uint32_t value) {
  char text[16];
  // Always 0x and eight hex digits: 255 gives "0x000000ff", whose 10 characters and terminator fit
  // in the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

std::string FourCharCode(uint32_t code) {
  std::string text;
  // Reads the bytes from the highest down, and a byte outside printable ASCII shows as '?'. The
  // hex that follows keeps the value exact: 0x41424344 gives "ABCD (0x41424344)".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((code >> shift) & 0xff);
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return text + " (" + Hex(code) + ")";
}

// The framework's way: upper 16 bits, next byte, lowest byte.
std::string Version(uint32_t version) {
  // 0x00010203 gives 1, then 2, then 3, which prints as "1.2.3".
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) + "." +
         std::to_string(version & 0xff);
}

std::string PropertyValue(ValueKind kind, uint32_t value) {
  switch (kind) {
    case ValueKind::FourCharCode:
      return FourCharCode(value);
    case ValueKind::StemFormat:
      return StemFormatName(value) + " (" + Hex(value) + ")";
    case ValueKind::Number:
      return std::to_string(value);
  }
  // Reached only for a kind outside the enum's values.
  return std::to_string(value);
}

// "1-1" for mono in and out: the channels of each side.
std::string Layout(const ComponentDescription& component) {
  auto side = [&](AAX_EProperty property) {
    // A property the component lacks is read as AAX_eStemFormat_None; a format FindStemFormat does
    // not know prints as "?", as in "1-?".
    const StemFormatInfo* info = FindStemFormat(component.Property(property).value_or(AAX_eStemFormat_None));
    return info ? std::to_string(info->channels) : std::string("?");
  };
  return side(AAX_EProperty::InputStemFormat) + "-" + side(AAX_EProperty::OutputStemFormat);
}

void PrintComponent(const ComponentDescription& component) {
  PrintLine(2, "component", Layout(component));
  // Printed in the order of component.properties, each under its label from kPropertyFormats or
  // under its number.
  for (const auto& [property, value] : component.properties) {
    const auto format = std::find_if(std::begin(kPropertyFormats), std::end(kPropertyFormats),
                                     [p = property](const PropertyFormat& f) { return f.property == p; });
    if (format == std::end(kPropertyFormats))
      PrintLine(4, "property " + std::to_string(int(property)), std::to_string(value));
    else
      PrintLine(4, format->label, PropertyValue(format->kind, value));
  }
  for (const MidiNodeDescription& node : component.midiNodes) {
    const size_t type = size_t(node.type);
    PrintLine(4, "midi node",
              std::string(type < std::size(kMidiNodeTypes) ? kMidiNodeTypes[type] : "?") + " \"" + node.name +
                  "\" mask " + Hex(node.mask));
  }
  for (const AuxOutputStemDescription& stem : component.auxOutputStems)
    PrintLine(4, "aux output stem", "\"" + stem.name + "\" " + StemFormatName(stem.format));
  for (uint32_t meter : component.meterIds) PrintLine(4, "meter", FourCharCode(meter));
  if (component.sideChainInputs > 0)
    PrintLine(4, "side-chain inputs", std::to_string(component.sideChainInputs));
  // Only the count of render procedures is printed.
  PrintLine(4, "render procedures", std::to_string(component.renderProcs.size()));
}

void PrintEffect(const EffectDescription& effect) {
  PrintLine(0, "effect", effect.identifier);
  for (const std::string& title : effect.titles) PrintLine(2, "title", title);
  PrintLine(2, "category", Hex(effect.categoryBits));
  for (const auto& [kind, proc] : effect.createProcs) {
    const auto name = std::find_if(std::begin(kCreateProcKinds), std::end(kCreateProcKinds),
                                   [k = kind](const CreateProcKind& entry) { return entry.kind == k; });
    PrintLine(2, "create procedure",
              name == std::end(kCreateProcKinds) ? "kind " + std::to_string(kind) : name->name);
  }
  for (const ComponentDescription& component : effect.components) PrintComponent(component);
}

// One row per host parameter.
void PrintParameters(const Instance& instance) {
  // The first row is the header; it is not counted in the number printed below.
  std::vector<std::vector<std::string>> rows{
      {"identifier", "name", "type", "minimum", "maximum", "default", "taper"}};
  for (const AAX_IParameter* parameter : instance.HostParameters()) {
    const size_t type = size_t(parameter->Type());
    rows.push_back({parameter->Identifier(), parameter->Name(),
                    type < std::size(kParameterTypes) ? kParameterTypes[type] : "?",
                    DisplayedValue(*parameter, parameter->Minimum()),
                    DisplayedValue(*parameter, parameter->Maximum()),
                    DisplayedValue(*parameter, parameter->DefaultValue()), parameter->TaperDescription()});
  }
  // rows.size() - 1 leaves out the header row, so a plugin with no parameters prints "0".
  PrintLine(0, "parameters",
            std::to_string(rows.size() - 1) + ", of an instance at " +
                std::to_string(int(kDescribeSampleRate)) + " Hz");
  PrintColumns(rows);
}

}  // namespace

int RunDescribe(const CommandLine& line) {
  // ParseCommandLine has already checked that describe got exactly its one positional, so
  // arguments[0] exists.
  const Module module(line.arguments[0]);
  const PackageDescription& package = module.Package();
  PrintLine(0, "module", module.Path());
  PrintLine(0, "sdk version", Hex(uint32_t(module.SdkVersion())));
  for (const std::string& title : package.titles) PrintLine(0, "package title", title);
  PrintLine(0, "vendor", package.vendorName);
  // The version line appears only when the package states a version.
  if (package.version)
    PrintLine(0, "version", Version(*package.version) + " (" + Hex(*package.version) + ")");
  for (const EffectDescription& effect : package.effects) PrintEffect(effect);

  // The package is printed from the module alone; only then are a controller at 48000 Hz and one
  // instance of the effect created to list the parameters.
  HostController controller(kDescribeSampleRate);
  const Instance instance(module.Effect(), controller);
  PrintParameters(instance);
  return 0;
}
