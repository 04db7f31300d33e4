// The saved state: the editor's size and scale, then every parameter's real value (92 bytes, no header).
#include <cmath>

#include "plugin/KAVR.h"

bool KAVR::WriteState(iplug::ChunkBuffer& chunk) const {
  WriteEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int KAVR::ReadState(const iplug::ChunkBuffer& chunk, int startPos) {
  const int pos = ReadEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}

bool KAVR::StateMatches(const iplug::ChunkBuffer& chunk, int startPos) const {
  // In single precision within 1e-5: a value that has passed through single precision is still the same.
  int pos = startPos + kEditorStateSize;
  bool allMatch = true;
  for (int i = 0; i < kParamCount; ++i) {
    double stored = 0.0;
    pos = chunk.Get(&stored, pos);
    const float difference = float(GetParam(i)->Value()) - float(stored);
    allMatch = allMatch && std::fabs(difference) < 1e-5;
  }
  // Data that ends early never matches.
  return allMatch && pos >= 0;
}
