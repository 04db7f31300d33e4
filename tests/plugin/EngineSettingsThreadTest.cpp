/*
 * Exercises the engine settings under concurrent writes. One test has a reader thread check each
 * oversampling combination it sees while the main thread toggles oversampling. The other has two
 * threads automate the high shelf in opposite orders, then checks that the stored value is still a
 * table value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/plugin/TestInstance.h"

namespace {

TEST(EngineSettingsThreads, AReaderNeverSeesAMixedOversamplingCombination) {
  InstanceHolder instance;
  const EngineSettings& settings = instance.plugin->GetEngineSettings();
  std::atomic<bool> done{false};
  std::atomic<long> mixed{0}, reads{0};

  std::thread reader([&] {
    while (!done.load()) {
      // The combination is read through one pointer load, so a reader sees all four fields of a
      // single object or a mix only if that object is written in place.
      const OversamplingCombination& o = *settings.oversampling.load(std::memory_order_relaxed);
      const bool off = o.oversampledSubsteps == 0 && o.plainPasses == 1 && o.oversamplingFactor == 1 &&
                       o.oversamplingLatency == 0;
      const bool on = o.oversampledSubsteps == 2 && o.plainPasses == 0 && o.oversamplingFactor == 2 &&
                      o.oversamplingLatency == 64;
      if (!off && !on) mixed.fetch_add(1);
      reads.fetch_add(1);
    }
  });
  // The loop runs past 20000 writes until the reader has also made 20000 reads, so the two threads
  // overlap for a while.
  for (int i = 0; i < 20000 || reads.load() < 20000; ++i) instance.SetValue(kOversampling, i % 2);
  done.store(true);
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(reads.load(), 0);
}

TEST(EngineSettingsThreads, ConcurrentAutomationLeavesValuesOfTheTable) {
  InstanceHolder instance;
  instance.Initialise();
  std::thread first([&] {
    for (int i = 0; i < 5000; ++i) instance.Automate(kHighGain, i % 4);
  });
  std::thread second([&] {
    for (int i = 0; i < 5000; ++i) instance.Automate(kHighGain, 3 - i % 4);
  });
  first.join();
  second.join();
  const double pot = instance.plugin->GetEngineSettings().highPot.load();
  // Whichever write lands last, the result must be exactly one of the four table values.
  EXPECT_TRUE(pot == 0.043 || pot == 0.088 || pot == 0.145 || pot == 0.22) << pot;
}

}  // namespace
