// A render call that allocates and frees a block before rendering.
#include <new>

#include "platform/aax/AAX_Render.h"

extern "C" void __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const[],
                                                                         const void*);

extern "C" void __wrap__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const begin[],
                                                                         const void* end) {
  // volatile keeps the allocation from being optimised away, so it happens on every render call.
  static void* volatile scratch;
  // 64 bytes is the size the validator's finding must name.
  scratch = ::operator new(64);
  ::operator delete(scratch);
  __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(begin, end);
}
