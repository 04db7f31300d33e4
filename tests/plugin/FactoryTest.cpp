/*
 * Tests the module's factory and lifetime entry points. These cover CreateParametersObject's
 * result and its reference counting, and allocation failures that the test harness forces while an
 * instance is built. They also cover DllMain recording the module handle, and a factory lock
 * created on first use that is deleted at unload only if it exists.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/plugin/FreedBlocks.h"
#include "tests/plugin/TestInstance.h"

namespace {

TEST(Factory, TheCreateProcedureReturnsTheNewInstancesEffectParametersPart) {
  AAX_CEffectParameters* parameters = CreateParametersObject();
  ASSERT_NE(parameters, nullptr);
  KAVR* plugin = dynamic_cast<KAVR*>(parameters);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(static_cast<AAX_CEffectParameters*>(plugin), parameters);
  // The effect-parameters base sits at a nonzero offset inside KAVR, so its pointer differs from
  // the object's start.
  EXPECT_NE(static_cast<void*>(parameters), static_cast<void*>(plugin));  // not the start of the object
  EXPECT_EQ(plugin->GetParam(kLevel)->Value(), 6.0);
  parameters->DropReference();
}

TEST(Factory, TheLastDropReferenceDestroysTheInstance) {
  AAX_CEffectParameters* parameters = CreateParametersObject();
  // dynamic_cast to void* yields the whole object's address, which is the block the final release
  // must free.
  void* whole = dynamic_cast<void*>(parameters);
  EXPECT_EQ(parameters->AddReference(), 2u);
  EXPECT_EQ(parameters->DropReference(), 1u);
  // Cleared so that only the final DropReference can set the recorded block.
  LastFreedBlock().store(nullptr);
  EXPECT_EQ(parameters->DropReference(), 0u);
  EXPECT_EQ(LastFreedBlock().load(), whole);
}

TEST(Factory, WhenTheInstanceCannotBeAllocatedOrBuiltTheHostGetsNullAndTheFactoryStaysUsable) {
  const struct {
    const char* what;
    std::size_t refused;
  } cases[] = {
      {"no memory for the instance", sizeof(KAVR)},
      {"no memory for a parameter while it is built", sizeof(iplug::IParam)},
  };
  for (const auto& c : cases) {
    // Refuses one allocation of that size; it is reset before any assertion so later allocations
    // succeed.
    RefusedAllocationSize() = c.refused;
    AAX_CEffectParameters* parameters = CreateParametersObject();
    RefusedAllocationSize() = 0;
    EXPECT_EQ(parameters, nullptr) << c.what;
    // The factory's lock was left: a creation on another thread goes through.
    AAX_CEffectParameters* next = nullptr;
    // Created on another thread, because the owning thread could re-enter a lock it still held and
    // would not show it was left.
    std::thread([&next] { next = CreateParametersObject(); }).join();
    ASSERT_NE(next, nullptr) << c.what;
    next->DropReference();
  }
}

TEST(Factory, TheModuleEntryRecordsTheHandleForEveryReason) {
  int module = 0;
  for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    EXPECT_EQ(DllMain(&module, reason, nullptr), TRUE);
    EXPECT_EQ(gModuleInstance, &module);
  }
}

// Each in a fresh process: the lock's life is the module's.
TEST(FactoryDeathTest, UnloadingDeletesTheFactoryLockOnlyWhenItWasCreated) {
  // With no creation the lock never exists, so unloading must delete nothing.
  EXPECT_EXIT(
      {
        const win::CriticalSectionCounts before = win::GetCriticalSectionCounts();
        win::RunUnloadList();
        const win::CriticalSectionCounts after = win::GetCriticalSectionCounts();
        std::exit(after.deleted == before.deleted ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Three creations must initialise the lock once, and unloading must delete it once.
  EXPECT_EXIT(
      {
        const win::CriticalSectionCounts before = win::GetCriticalSectionCounts();
        for (int i = 0; i < 3; ++i) CreateParametersObject()->DropReference();
        const win::CriticalSectionCounts created = win::GetCriticalSectionCounts();
        win::RunUnloadList();
        const win::CriticalSectionCounts after = win::GetCriticalSectionCounts();
        const bool once =
            created.initialized == before.initialized + 1 && after.deleted == before.deleted + 1;
        std::exit(once ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
