/*
 * Checks that the instance factory holds up when it is called from several threads. The first test
 * builds eight instances at once and checks that each has its Level default and the matching
 * engine steps. It then changes Level on one instance and checks that another's engine settings
 * are untouched. The second test holds one construction inside the allocation of an instance-sized
 * block, starts a second construction, and expects it to wait rather than begin alongside the
 * first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win/Windows.h"
#include "tests/plugin/FreedBlocks.h"
#include "tests/plugin/TestInstance.h"

namespace {

TEST(FactoryThreads, InstancesCreatedAtOnceAreCompleteAndIndependent) {
  constexpr int kThreads = 8;
  std::vector<AAX_CEffectParameters*> created(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&created, t] { created[size_t(t)] = CreateParametersObject(); });
  for (std::thread& thread : threads) thread.join();

  for (AAX_CEffectParameters* parameters : created) {
    ASSERT_NE(parameters, nullptr);
    KAVR* plugin = static_cast<KAVR*>(parameters);
    EXPECT_EQ(plugin->GetParam(kLevel)->Value(), 6.0);
    EXPECT_EQ(plugin->GetEngineSettings().levelSteps.load(), 6);
  }
  KAVR* first = static_cast<KAVR*>(created[0]);
  first->GetParam(kLevel)->Set(12);
  first->OnParamChange(kLevel);
  EXPECT_EQ(static_cast<KAVR*>(created[1])->GetEngineSettings().levelSteps.load(), 6);
  for (AAX_CEffectParameters* parameters : created) parameters->DropReference();
}

// Waits, by yielding, for something another thread does; no clock involved.
template <class Condition>
void WaitFor(Condition condition) {
  while (!condition()) std::this_thread::yield();
}

TEST(FactoryThreads, ASecondConstructionWaitsUntilTheFirstIsComplete) {
  AllocationGate& gate = AllocationGate::Get();
  gate.Close(sizeof(KAVR));
  AAX_CEffectParameters* first = nullptr;
  AAX_CEffectParameters* second = nullptr;
  std::thread a([&first] { first = CreateParametersObject(); });
  // The gate counts only allocations of exactly sizeof the plugin class, so other allocations pass
  // freely.
  WaitFor([&gate] { return gate.Arrivals() == 1; });  // a's construction has begun and is held

  const int contendedBefore = win::GetCriticalSectionCounts().contended;
  std::thread b([&second] { second = CreateParametersObject(); });
  // b either waits for the factory's lock or begins a construction beside a's.
  WaitFor([&gate, contendedBefore] {
    // The wait ends on either outcome, so the test cannot hang, and the check below tells the two
    // outcomes apart.
    return gate.Arrivals() == 2 || win::GetCriticalSectionCounts().contended > contendedBefore;
  });
  EXPECT_EQ(gate.Arrivals(), 1) << "a second construction began while the first was under way";
  gate.Open();
  a.join();
  b.join();

  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->DropReference();
  second->DropReference();
}

}  // namespace
