#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/plugin/TestInstance.h"

namespace {

TEST(FactoryThreads, InstancesCreatedAtOnceAreCompleteAndIndependent) {
  constexpr int kThreads = 8;
  std::vector<AAX_CEffectParameters*> created(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&created, t] { created[size_t(t)] = CreateParametersObject(); });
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

}  // namespace
