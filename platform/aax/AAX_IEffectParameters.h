// The instance as the host holds it: reference count, initialisation, host parameters.
#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IParameter.h"

// One state chunk as the host keeps it; the host owns the record and its data. Before GetStateChunk,
// dataSize is the room in data (GetStateChunkSize says how much is needed); after it, the bytes written.
struct AAX_SStateChunk {
  int32_t dataSize;
  AAX_CTypeID chunkID;
  uint8_t* data;
};

class AAX_IEffectParameters {
 public:
  virtual uint32_t AddReference() = 0;
  virtual uint32_t DropReference() = 0;

  // Main thread, once, before the first render call.
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  // Main thread, after Initialize, with no render call running: the host's session (a restored state, its
  // settings) is in place and rendering starts, in blocks of up to maxBlockFrames. The instance makes room
  // for such blocks and starts its processing from the values it holds.
  virtual AAX_Result StartProcessing(int32_t maxBlockFrames) = 0;

  // Host parameters, in registration order; the master bypass among them.
  virtual int32_t GetNumberOfParameters() const = 0;
  virtual AAX_IParameter* GetParameter(int32_t index) = 0;
  virtual AAX_IParameter* FindParameter(AAX_CParamID identifier) = 0;
  virtual AAX_CParamID GetMasterBypassParameterID() const = 0;

  // Main thread (automation): the host sets a parameter's normalised value.
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double normalized) = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* normalized) const = 0;

  // Main thread: the instance's saved state, as chunks found by index and then by identifier.
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetStateChunkId(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetStateChunkSize(AAX_CTypeID chunkID, int32_t* size) const = 0;
  virtual AAX_Result GetStateChunk(AAX_CTypeID chunkID, AAX_SStateChunk* chunk) const = 0;
  virtual AAX_Result SetStateChunk(AAX_CTypeID chunkID, const AAX_SStateChunk* chunk) = 0;
  // Whether a stored chunk (identified by its own chunkID) equals the current state.
  virtual AAX_Result CompareStateChunk(const AAX_SStateChunk* chunk, AAX_CBoolean* isEqual) const = 0;

 protected:
  // Released through DropReference only.
  virtual ~AAX_IEffectParameters() = default;
};
