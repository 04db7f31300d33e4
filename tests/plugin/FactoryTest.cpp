#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/plugin/TestInstance.h"

// Records the blocks this test binary frees, to see an instance's memory released.
static std::atomic<void*> gLastFreed{nullptr};
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  gLastFreed.store(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  gLastFreed.store(block);
  std::free(block);
}

namespace {

TEST(Factory, TheCreateProcedureReturnsTheNewInstancesEffectParametersPart) {
  AAX_CEffectParameters* parameters = CreateParametersObject();
  ASSERT_NE(parameters, nullptr);
  KAVR* plugin = dynamic_cast<KAVR*>(parameters);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(static_cast<AAX_CEffectParameters*>(plugin), parameters);
  EXPECT_NE(static_cast<void*>(parameters), static_cast<void*>(plugin));  // not the start of the object
  EXPECT_EQ(plugin->GetParam(kLevel)->Value(), 6.0);
  parameters->DropReference();
}

TEST(Factory, TheLastDropReferenceDestroysTheInstance) {
  AAX_CEffectParameters* parameters = CreateParametersObject();
  void* whole = dynamic_cast<void*>(parameters);
  EXPECT_EQ(parameters->AddReference(), 2u);
  EXPECT_EQ(parameters->DropReference(), 1u);
  gLastFreed.store(nullptr);
  EXPECT_EQ(parameters->DropReference(), 0u);
  EXPECT_EQ(gLastFreed.load(), whole);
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
  EXPECT_EXIT(
      {
        const win::CriticalSectionCounts before = win::GetCriticalSectionCounts();
        win::RunUnloadList();
        const win::CriticalSectionCounts after = win::GetCriticalSectionCounts();
        std::exit(after.deleted == before.deleted ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const win::CriticalSectionCounts before = win::GetCriticalSectionCounts();
        for (int i = 0; i < 3; ++i) CreateParametersObject()->DropReference();
        const win::CriticalSectionCounts created = win::GetCriticalSectionCounts();
        win::RunUnloadList();
        const win::CriticalSectionCounts after = win::GetCriticalSectionCounts();
        const bool once = created.initialized == before.initialized + 1 && after.deleted == before.deleted + 1;
        std::exit(once ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
