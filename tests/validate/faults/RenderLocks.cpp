// A render call that takes a lock around the rendering.
#include <mutex>

#include "platform/aax/AAX_Render.h"

extern "C" void __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const[],
                                                                         const void*);

extern "C" void __wrap__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const begin[],
                                                                         const void* end) {
  // One static mutex is shared by every call and every instance. The guard holds it for the whole
  // wrapped render and releases it on return.
  static std::mutex lock;
  const std::lock_guard<std::mutex> held(lock);
  __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(begin, end);
}
