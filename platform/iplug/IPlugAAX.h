// The framework's AAX wrapper: joins the plug-in base, the audio processor and the AAX effect-parameters
// object; registers the host parameters and renders the host's blocks.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/aax/AAX_Render.h"
#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug {

class AAX_CIPlugParameters : public AAX_CEffectParameters {};

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters {
 public:
  static constexpr int kDefaultBlockSize = 512;

  IPlugAAX(const CreationInfo& info, const PluginConfig& config);
  ~IPlugAAX() override;

  // Main thread, from the host's initialisation: registers "Master Bypass" and one host parameter per typed
  // parameter (identifier index + 1), stores the host's sample rate and resets the processor.
  void InitialiseEffect();

  // Audio thread: one host block. No allocation, except when the block outgrows the buffers.
  void RenderBlock(const AAX_SRenderInfo& info);

  // Main thread, the host's chunk requests: one chunk, identified by the plug-in's code, written by
  // WriteState and restored by ReadState.
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetStateChunkId(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetStateChunkSize(AAX_CTypeID chunkID, int32_t* size) const override;
  AAX_Result GetStateChunk(AAX_CTypeID chunkID, AAX_SStateChunk* chunk) const override;
  AAX_Result SetStateChunk(AAX_CTypeID chunkID, const AAX_SStateChunk* chunk) override;
  AAX_Result CompareStateChunk(const AAX_SStateChunk* chunk, AAX_CBoolean* isEqual) const override;

  // Audio thread: what the render callback runs after conversion.
  void RunProcessBlock(sample** inputs, sample** outputs, int nFrames) {
    ProcessAudioBlock(inputs, outputs, nFrames);
  }

  // The host identifier of a parameter index ("1" for index 0), and back (-1 when none).
  static std::string HostParameterID(int paramIndex);
  int ParamIndexFromHostID(AAX_CParamID identifier) const;

  // User-interface thread, from the editor object: the host's side of the open editor, or null.
  void SetViewContainer(AAX_IViewContainer* container) { viewContainer = container; }

  // User-interface thread: the editor's gestures, button presses and size, for the host.
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool OfferButtonPressToHost(int paramIdx, uint32_t modifiers) override;

  // Main thread, the host's initialisation: once per instance. A second call is refused and changes
  // nothing, so that the instance keeps one set of host parameters.
  AAX_Result Initialize(AAX_IController* controller) override;
  // Main thread, before rendering starts: the buffers sized for the host's largest block (so that no
  // first block enlarges them), and the processor reset on the values restored and set since the
  // initialisation.
  AAX_Result StartProcessing(int32_t maxBlockFrames) override;

 protected:
  AAX_Result EffectInit() override;
  void UpdateParameterNormalizedValue(AAX_CParamID identifier, double normalized) override;
  void SendLatencyToHost(int samples) override;
  // User-interface thread: an editor change, stored in the host parameter and told to the host.
  void InformHostOfEditorValue(int paramIdx, double normalized) override;
  void InformHostOfEditorSize(int width, int height) override;

 private:
  void EnsureBlockSize(int nFrames);
  // Audio thread, every block: the host's input kept for the master bypass, and given out delayed.
  void RecordInput(const AAX_SRenderInfo& info, int nFrames, int inputChannels, int outputChannels,
                   int delay);
  // Audio thread, the first block after the master bypass: the processor takes the input it missed.
  void CatchUpAfterBypass(int inputChannels, int outputChannels);
  // The master bypass's delay: the reported latency, within what the history holds.
  int BypassDelay() const { return std::clamp(currentLatency, 0, kBypassHistory / 2); }

  const AAX_CParameter* masterBypass = nullptr;
  AAX_IViewContainer* viewContainer = nullptr;
  int blockSize = 0;
  std::vector<sample> inputBuffers[2];
  std::vector<sample> outputBuffers[2];
  std::vector<sample> silentInput;

  // The last kBypassHistory frames of the host's input per channel, a ring written at bypassWrite: the
  // master bypass delays by up to half of it and catches up on up to all of it.
  static constexpr int kBypassHistory = 4096;
  float bypassHistory[2][kBypassHistory] = {};
  int bypassWrite = 0;
  int framesBypassed = 0;  // since the master bypass went on, up to kBypassHistory; 0 while it is off
};

// Audio thread: the native render procedure every component declares.
void RenderCallback(AAX_SRenderInfo* const instancesBegin[], const void* instancesEnd);

}  // namespace iplug
