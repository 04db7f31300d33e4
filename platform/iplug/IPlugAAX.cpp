#include "platform/iplug/IPlugAAX.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace iplug {

namespace {

// The host's taper of a parameter: the parameter's own shape.
class ParamShapeTaper final : public AAX_ITaperDelegate {
 public:
  explicit ParamShapeTaper(const IParam& param) : param(param) {
    if (param.GetShape().IsLinear())
      std::snprintf(description, sizeof description, "linear");
    else
      std::snprintf(description, sizeof description, "power curve %g", param.GetShape().Exponent());
  }
  double NormalizedToReal(double normalized) const override { return param.FromNormalized(normalized); }
  double RealToNormalized(double real) const override { return param.ToNormalized(real); }
  const char* Description() const override { return description; }

 private:
  const IParam& param;
  char description[48];
};

// Host floats to the processor's samples and back, four at a time: the plain loop is not vectorised at
// this optimisation level, and each scalar conversion waits on the one before (it merges into the same
// register), which made a pass-through cost several times a copy. Each value is converted as the plain
// loop converts it.
template <class From, class To>
void Convert(const From* from, To* to, int count) {
  typedef From FromLanes __attribute__((vector_size(4 * sizeof(From))));
  typedef To ToLanes __attribute__((vector_size(4 * sizeof(To))));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    FromLanes values;
    std::memcpy(&values, from + i, sizeof values);
    const ToLanes converted = __builtin_convertvector(values, ToLanes);
    std::memcpy(to + i, &converted, sizeof converted);
  }
  for (; i < count; ++i) to[i] = To(from[i]);
}

}  // namespace

IPlugAAX::IPlugAAX(const CreationInfo& /*info*/, const PluginConfig& config)
    : IPlugAPIBase(config), IPlugProcessor(config) {
  EnsureBlockSize(kDefaultBlockSize);
}

IPlugAAX::~IPlugAAX() = default;

std::string IPlugAAX::HostParameterID(int paramIndex) {
  return std::to_string(paramIndex + 1);
}

int IPlugAAX::ParamIndexFromHostID(AAX_CParamID identifier) const {
  if (identifier == nullptr || *identifier == '\0') return -1;
  int number = 0;
  for (const char* c = identifier; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || number > NParams()) return -1;
    number = number * 10 + (*c - '0');
  }
  const int index = number - 1;
  return index >= 0 && index < NParams() ? index : -1;
}

AAX_Result IPlugAAX::Initialize(AAX_IController* controller) {
  if (masterBypass != nullptr) return AAX_ERROR_ALREADY_INITIALIZED;
  return AAX_CIPlugParameters::Initialize(controller);
}

AAX_Result IPlugAAX::StartProcessing(int32_t maxBlockFrames) {
  EnsureBlockSize(maxBlockFrames);
  ResetProcessing();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::EffectInit() {
  InitialiseEffect();
  return AAX_SUCCESS;
}

void IPlugAAX::InitialiseEffect() {
  auto bypass =
      std::make_unique<AAX_CParameter>(kMasterBypassID, "Master Bypass", AAX_EParameterType::Bool, 0.0, 1.0,
                                       0.0, std::make_unique<AAX_CLinearTaperDelegate>(0.0, 1.0), "", 0);
  masterBypass = bypass.get();
  AddParameter(std::move(bypass));

  for (int i = 0; i < NParams(); ++i) {
    const IParam& param = *GetParam(i);
    if (param.Type() == IParam::kTypeNone) continue;
    const bool isDouble = param.Type() == IParam::kTypeDouble;
    auto hostParameter = std::make_unique<AAX_CParameter>(
        HostParameterID(i), param.GetName(),
        isDouble ? AAX_EParameterType::Double : AAX_EParameterType::Integer, param.GetMin(), param.GetMax(),
        param.GetDefault(), std::make_unique<ParamShapeTaper>(param), isDouble ? param.GetLabel() : "",
        isDouble ? param.GetDisplayPrecision() : 0);
    hostParameter->SetNormalizedValue(param.GetNormalized());
    AddParameter(std::move(hostParameter));
  }

  double sampleRate = currentSampleRate;
  if (Controller() != nullptr && Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS && sampleRate > 0.0)
    currentSampleRate = sampleRate;
  ResetProcessing();
}

void IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID identifier, double normalized) {
  const int index = ParamIndexFromHostID(identifier);
  if (index >= 0) UpdateParameterFromHost(index, normalized);
}

void IPlugAAX::SendLatencyToHost(int samples) {
  if (Controller() != nullptr) Controller()->SetSignalLatency(samples);
}

void IPlugAAX::EnsureBlockSize(int nFrames) {
  if (nFrames <= blockSize) return;
  blockSize = nFrames;
  for (auto* buffers : {inputBuffers, outputBuffers})
    for (int c = 0; c < 2; ++c) buffers[c].assign(size_t(blockSize), 0.0);
  silentInput.assign(size_t(blockSize), 0.0);
}

void IPlugAAX::RenderBlock(const AAX_SRenderInfo& info) {
  const int nFrames = info.numSamples > 0 ? info.numSamples : 0;
  const int inputChannels = info.inputChannels < 2 ? info.inputChannels : 2;
  const int outputChannels = info.outputChannels < 2 ? info.outputChannels : 2;

  if (nFrames > blockSize) {
    EnsureBlockSize(nFrames);
    ResetProcessing();
  }

  // The host keeps the rest of its mix delayed by the reported latency, so the bypassed signal keeps that
  // delay too: engaging or releasing the bypass moves nothing in time. With no latency it is the input.
  if (masterBypass != nullptr && masterBypass->GetNormalizedValue() >= 0.5) {
    RecordInput(info, nFrames, inputChannels, outputChannels, BypassDelay());
    framesBypassed = std::min(framesBypassed + nFrames, kBypassHistory);
    return;
  }
  if (framesBypassed > 0) CatchUpAfterBypass(inputChannels, outputChannels);
  RecordInput(info, nFrames, inputChannels, 0, 0);

  sample* inputs[2];
  sample* outputs[2] = {outputBuffers[0].data(), outputBuffers[1].data()};
  for (int c = 0; c < 2; ++c) {
    if (c < inputChannels) {
      sample* buffer = inputBuffers[c].data();
      Convert(info.inputs[c], buffer, nFrames);
      inputs[c] = buffer;
    } else {
      inputs[c] = silentInput.data();
    }
  }
  SetConnectedChannels(ERoute::kInput, inputChannels);
  SetConnectedChannels(ERoute::kOutput, outputChannels);

  RunProcessBlock(inputs, outputs, nFrames);

  for (int c = 0; c < outputChannels; ++c) Convert(outputs[c], info.outputs[c], nFrames);
}

// Stores the block's input in the history, and gives the first `outputChannels` host outputs the input
// `delay` frames late. Each frame is stored before the delayed one is read, so the host's input and output
// may be one buffer, and a block may be of any length.
void IPlugAAX::RecordInput(const AAX_SRenderInfo& info, int nFrames, int inputChannels, int outputChannels,
                           int delay) {
  constexpr int kMask = kBypassHistory - 1;
  for (int c = 0; c < 2; ++c) {
    float* history = bypassHistory[c];
    const float* in = c < inputChannels ? info.inputs[c] : nullptr;
    float* out = c < outputChannels ? info.outputs[c] : nullptr;
    if (out == nullptr) {
      // Only stored: the same writes in the same order, as runs up to the ring's end.
      for (int i = 0; i < nFrames;) {
        const int position = (bypassWrite + i) & kMask;
        const int count = std::min(nFrames - i, kBypassHistory - position);
        if (in != nullptr)
          std::memcpy(history + position, in + i, sizeof(float) * size_t(count));
        else
          std::fill_n(history + position, count, 0.0f);
        i += count;
      }
      continue;
    }
    for (int i = 0; i < nFrames; ++i) {
      const int position = (bypassWrite + i) & kMask;
      history[position] = in != nullptr ? in[i] : 0.0f;
      out[i] = history[(position - delay) & kMask];
    }
  }
  bypassWrite = (bypassWrite + nFrames) & kMask;
}

// While bypassed the processor is not run, so its delay line still holds the input of before the bypass.
// It takes the input of the bypass's last frames, twice the latency (the span of a linear-phase delay of
// that size), its output unheard: the first processed frame then follows the last bypassed one in time, and
// nothing of before the bypass comes out. A bypass shorter than that is taken whole, as if it had not been.
void IPlugAAX::CatchUpAfterBypass(int inputChannels, int outputChannels) {
  constexpr int kMask = kBypassHistory - 1;
  int missed = std::min(framesBypassed, 2 * BypassDelay());
  framesBypassed = 0;
  sample* inputs[2];
  sample* outputs[2] = {outputBuffers[0].data(), outputBuffers[1].data()};
  for (int c = 0; c < 2; ++c) inputs[c] = c < inputChannels ? inputBuffers[c].data() : silentInput.data();
  SetConnectedChannels(ERoute::kInput, inputChannels);
  SetConnectedChannels(ERoute::kOutput, outputChannels);
  while (missed > 0) {
    const int count = std::min(missed, blockSize);
    for (int c = 0; c < inputChannels; ++c)
      for (int i = 0; i < count; ++i) inputs[c][i] = bypassHistory[c][(bypassWrite - missed + i) & kMask];
    RunProcessBlock(inputs, outputs, count);
    missed -= count;
  }
}

void RenderCallback(AAX_SRenderInfo* const instancesBegin[], const void* instancesEnd) {
  for (AAX_SRenderInfo* const* info = instancesBegin; info != instancesEnd; ++info) {
    auto* parameters = static_cast<AAX_CEffectParameters*>((*info)->instance);
    static_cast<IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(parameters))->RenderBlock(**info);
  }
}

}  // namespace iplug
