// The framework's answers to the host's chunk requests. The instance has one chunk, whose identifier is
// the plug-in's four-character code.
#include <cstring>

#include "platform/iplug/IPlugAAX.h"

namespace iplug {

namespace {

// The record's data as a buffer the state operations read; false when the record claims bytes it lacks.
bool CopyChunkData(const AAX_SStateChunk& record, ChunkBuffer& chunk) {
  if (record.dataSize > 0 && record.data == nullptr) return false;
  chunk.PutBytes(record.data, record.dataSize);
  return true;
}

}  // namespace

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetStateChunkId(int32_t index, AAX_CTypeID* chunkID) const {
  if (chunkID == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (index != 0) {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = AAX_CTypeID(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetStateChunkSize(AAX_CTypeID chunkID, int32_t* size) const {
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != AAX_CTypeID(GetUniqueID())) {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  ChunkBuffer chunk;
  WriteState(chunk);
  *size = chunk.Size();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetStateChunk(AAX_CTypeID chunkID, AAX_SStateChunk* record) const {
  ChunkBuffer chunk;
  if (chunkID != AAX_CTypeID(GetUniqueID()) || !WriteState(chunk)) return AAX_ERROR_INVALID_CHUNK_ID;
  if (record == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Only as many bytes as the host made room for; a record too small is left as it was.
  if (record->dataSize < chunk.Size() || record->data == nullptr) return AAX_ERROR_CHUNK_TOO_SMALL;
  record->dataSize = chunk.Size();
  std::memcpy(record->data, chunk.GetData(), size_t(chunk.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetStateChunk(AAX_CTypeID chunkID, const AAX_SStateChunk* record) {
  if (chunkID != AAX_CTypeID(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  ChunkBuffer chunk;
  if (record == nullptr || !CopyChunkData(*record, chunk)) return AAX_ERROR_NULL_OBJECT;
  ReadState(chunk, 0);
  // Every value goes back to the host; the parameters without a host parameter fail, which is expected.
  for (int i = 0; i < NParams(); ++i)
    SendParameterToHost(HostParameterID(i).c_str(), GetParam(i)->GetNormalized());
  StateRestored();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CompareStateChunk(const AAX_SStateChunk* record, AAX_CBoolean* isEqual) const {
  if (record == nullptr || isEqual == nullptr) return AAX_ERROR_NULL_OBJECT;
  // A chunk that is not ours says nothing against the current state.
  if (record->chunkID != AAX_CTypeID(GetUniqueID())) {
    *isEqual = 1;
    return AAX_SUCCESS;
  }
  ChunkBuffer chunk;
  if (!CopyChunkData(*record, chunk)) return AAX_ERROR_NULL_OBJECT;
  *isEqual = StateMatches(chunk, 0) ? 1 : 0;
  return AAX_SUCCESS;
}

}  // namespace iplug
