// The table of each instruction set's runs (the ChainPath*.cpp files) and the choice among them.
#include "dsp/ChainPaths.h"

#include <atomic>

namespace {

// Indexed by int(InstructionSet), so the rows must keep the enum's order: baseline, AVX2, AVX-512.
constexpr ChainPath kPaths[] = {
    {kBaselineCurveA, kBaselineCurveB}, {kAvx2CurveA, kAvx2CurveB}, {kAvx512CurveA, kAvx512CurveB}};

// The last set in kInstructionSets this CPU runs; that list goes narrow to wide, so AVX2 without
// AVX-512 gives kAvx2.
InstructionSet Widest() {
  InstructionSet widest = InstructionSet::kBaseline;
  for (InstructionSet set : kInstructionSets)
    if (CpuRuns(set)) widest = set;
  return widest;
}

// Chosen while the module loads, before any audio.
std::atomic<InstructionSet> gCurrent{Widest()};

}  // namespace

const char* NameOf(InstructionSet set) {
  constexpr const char* kNames[] = {"baseline", "AVX2", "AVX-512"};
  return kNames[int(set)];
}

bool CpuRuns(InstructionSet set) {
  // Needed before __builtin_cpu_supports when called from a static initializer, as gCurrent's is.
  __builtin_cpu_init();
  switch (set) {
    case InstructionSet::kBaseline:
      return true;
    case InstructionSet::kAvx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  }
  return false;
}

const ChainPath& CurrentChainPath() {
  // The value only picks a row of the constant kPaths, so no other data rides on its ordering.
  return kPaths[int(gCurrent.load(std::memory_order_relaxed))];
}

void UseInstructionSet(InstructionSet set) {
  // A set this CPU cannot run is ignored; the current one stays.
  if (CpuRuns(set)) gCurrent.store(set, std::memory_order_relaxed);
}

InstructionSet CurrentInstructionSet() {
  return gCurrent.load(std::memory_order_relaxed);
}
