// Loads the module the way a host does, through the system loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(ModuleLoad, TheModuleHandleIsRecordedBeforeAnyInstanceExists) {
  void* module = dlopen(KAVR_INSPECT_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto* recorded = static_cast<void**>(dlsym(module, "gModuleInstance"));
  ASSERT_NE(recorded, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(recorded, &info), 0);
  EXPECT_NE(*recorded, nullptr);
  EXPECT_EQ(*recorded, info.dli_fbase);
  EXPECT_EQ(dlclose(module), 0);
}

}  // namespace
