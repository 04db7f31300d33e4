/*
 * Wraps one effect instance created through its description's create procedure and carries out the
 * command's requests on it. It finds host parameters by identifier or name, applies values through
 * their taper, switches master bypass, and saves or restores the state chunk at index 0. The
 * constructor initialises the instance with the host's controller, and the destructor drops the
 * one reference it holds. SetUp fixes the order: every named parameter is checked, then a state
 * file is restored, then settings are applied on top of it. Failures are thrown as HostError, with
 * the instance's result number where it gave one.
 */
#include "host/Instance.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/HostError.h"
#include "host/Listing.h"
#include "host/StateFile.h"

namespace {

std::string Failure(const std::string& what, AAX_Result result) {
  return what + " (result " + std::to_string(result) + ")";
}

std::string NoParameter(const std::string& name) {
  return "no parameter is named " + name + " (aaxhost describe lists them)";
}

// A value as short as it reads back: "20", "-4.5", "1e-320".
std::string Number(double value) {
  char text[32];
  // Widens from 6 to 17 significant digits until the text parses back to the same double: 20 stops
  // at "20", 0.1 at "0.1".
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace

Instance::Instance(const EffectDescription& description, AAX_IController& controller) {
  const auto create = reinterpret_cast<AAX_CCreateEffectParametersProc>(
      description.CreateProc(kAAX_ProcPtrID_Create_EffectParameters));
  if (create == nullptr) throw HostError("effect " + description.identifier + " has no create procedure");
  effect = create();
  if (effect == nullptr)
    throw HostError("effect " + description.identifier + " could not create an instance");
  // A constructor that throws runs no destructor, so the reference is dropped here before
  // throwing.
  if (const AAX_Result result = effect->Initialize(&controller); result != AAX_SUCCESS) {
    effect->DropReference();
    throw HostError(
        Failure("the instance of " + description.identifier + " could not be initialised", result));
  }
}

Instance::~Instance() {
  effect->DropReference();
}

std::vector<AAX_IParameter*> Instance::HostParameters() const {
  std::vector<AAX_IParameter*> parameters;
  // Indexes with no parameter object are skipped, so the list may be shorter than the count.
  for (int32_t i = 0; i < effect->GetNumberOfParameters(); ++i)
    if (AAX_IParameter* parameter = effect->GetParameter(i)) parameters.push_back(parameter);
  return parameters;
}

AAX_IParameter* Instance::Lookup(const std::string& nameOrIdentifier) const {
  // An identifier must match exactly, and a name matches ignoring case. The first match in
  // parameter order wins.
  for (AAX_IParameter* parameter : HostParameters())
    if (nameOrIdentifier == parameter->Identifier() ||
        strcasecmp(nameOrIdentifier.c_str(), parameter->Name()) == 0)
      return parameter;
  return nullptr;
}

AAX_IParameter& Instance::FindParameter(const std::string& nameOrIdentifier) const {
  if (AAX_IParameter* parameter = Lookup(nameOrIdentifier)) return *parameter;
  throw HostError(NoParameter(nameOrIdentifier));
}

void Instance::SetUp(const CommandLine& line) {
  // Settings and timed changes are checked together, so a mistyped name fails before the state is
  // touched or any value is applied.
  std::vector<ParameterSetting> named = line.settings;
  for (const ParameterChange& change : line.changes) named.push_back(change.setting);
  for (const ParameterSetting& setting : named)
    if (Lookup(setting.name) == nullptr) throw UsageError(NoParameter(setting.name));
  // The state is restored first, so explicit settings then override what it holds; timed changes
  // are only checked here, not applied.
  if (!line.stateIn.empty()) RestoreStateFile(line.stateIn);
  for (const ParameterSetting& setting : line.settings) Automate(setting);
}

void Instance::StartProcessing(int maxBlockFrames) {
  if (const AAX_Result result = effect->StartProcessing(maxBlockFrames); result != AAX_SUCCESS)
    throw HostError(Failure("the instance could not start processing", result));
}

void Instance::Automate(const ParameterSetting& setting) {
  AAX_IParameter& parameter = FindParameter(setting.name);
  const AAX_Result result =
      effect->SetParameterNormalizedValue(parameter.Identifier(), parameter.RealToNormalized(setting.value));
  if (result != AAX_SUCCESS)
    throw HostError(Failure("the instance refused a value for " + setting.name, result));
  // Read back through the same taper: a continuous value may come back a rounding away.
  const double applied = parameter.NormalizedToReal(parameter.GetNormalizedValue());
  // The tolerance scales with the range: for a 0-to-100 parameter it is 1e-7. A stepped parameter
  // asked for -4.5 that lands on -4 prints "name=-4.5 -> -4" and carries on.
  const double span = std::fabs(parameter.NormalizedToReal(1.0) - parameter.NormalizedToReal(0.0));
  if (std::fabs(applied - setting.value) > 1e-9 * std::max(1.0, span))
    std::fprintf(stderr, "aaxhost: %s=%s -> %s\n", setting.name.c_str(), Number(setting.value).c_str(),
                 Number(applied).c_str());
}

void Instance::SetMasterBypass(bool on) {
  const AAX_Result result =
      effect->SetParameterNormalizedValue(effect->GetMasterBypassParameterID(), on ? 1.0 : 0.0);
  if (result != AAX_SUCCESS) throw HostError(Failure("the instance refused the master bypass", result));
}

AAX_CTypeID Instance::StateChunkId() const {
  int32_t count = 0;
  // Only the first chunk is used; an instance reporting none, or failing the count, has no state
  // to save or restore.
  if (effect->GetNumberOfChunks(&count) != AAX_SUCCESS || count < 1)
    throw HostError("the instance keeps no state chunk");
  AAX_CTypeID id = 0;
  if (const AAX_Result result = effect->GetStateChunkId(0, &id); result != AAX_SUCCESS)
    throw HostError(Failure("the instance names no state chunk", result));
  return id;
}

std::vector<uint8_t> Instance::SaveState() const {
  const AAX_CTypeID id = StateChunkId();
  int32_t size = 0;
  if (const AAX_Result result = effect->GetStateChunkSize(id, &size); result != AAX_SUCCESS || size < 0)
    throw HostError(Failure("the instance did not give the size of its state", result));
  // The buffer is sized to what the instance announced, then trimmed to the dataSize the instance
  // leaves in the chunk after writing.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  AAX_SStateChunk chunk{size, id, data.data()};
  if (const AAX_Result result = effect->GetStateChunk(id, &chunk); result != AAX_SUCCESS)
    throw HostError(Failure("the instance did not give its state", result));
  data.resize(size_t(chunk.dataSize));
  return data;
}

void Instance::RestoreStateFile(const std::string& path) {
  const std::vector<uint8_t> data = ReadStateFile(path);
  const AAX_CTypeID id = StateChunkId();
  int32_t size = 0;
  if (const AAX_Result result = effect->GetStateChunkSize(id, &size); result != AAX_SUCCESS || size < 0)
    throw HostError(Failure("the instance did not give the size of its state", result));
  const std::string lengths = path + ": the state file has " + Counted(int64_t(data.size()), "byte") +
                              (data.size() > kMaxStateFileBytes ? " or more" : "") +
                              ", the instance's state chunk " + std::to_string(size);
  // An empty file or one larger than the chunk is refused. A shorter one, say 100 bytes against a
  // chunk of 120, is warned about and still restored. Beyond kMaxStateFileBytes the count reads
  // "or more".
  if (data.empty() || data.size() > size_t(size)) throw HostError("cannot restore " + lengths);
  if (data.size() < size_t(size))
    std::fprintf(stderr, "aaxhost: %s; restored as far as it goes\n", lengths.c_str());
  RestoreState(data);
}

void Instance::RestoreState(const std::vector<uint8_t>& data) {
  const AAX_CTypeID id = StateChunkId();
  // The chunk points into a local copy, so the caller's vector is never handed to the instance.
  std::vector<uint8_t> copy(data);
  const AAX_SStateChunk chunk{int32_t(copy.size()), id, copy.data()};
  if (const AAX_Result result = effect->SetStateChunk(id, &chunk); result != AAX_SUCCESS)
    throw HostError(Failure("the instance refused the state", result));
}
