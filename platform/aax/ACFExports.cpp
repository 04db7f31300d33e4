// The module's exported entry points. Linked into the module alone: the registration reaches the
// plug-in's own description.
#include "platform/aax/AAX_Exports.h"
#include "platform/aax/AAX_HostServices.h"
#include "platform/aax/AAX_Registration.h"
#include "platform/aax/CACFUnknown.h"

extern "C" {

// Host's thread of a registration request, any number of times: describes the effect afresh each time.
AAX_Result ACFRegisterPlugin(AAX_IHostCollection* collection) {
  return AAXRegisterPlugin(collection, DescribeEffects);
}

// Host's main thread. The module's objects come from the create procedures of its description alone.
AAX_Result ACFRegisterComponent(AAX_IHostCollection* /*collection*/, uint32_t /*index*/) {
  return AAX_ERROR_UNIMPLEMENTED;
}

// Host's main thread: no class factory, for the same reason.
AAX_Result ACFGetClassFactory(uint32_t /*classID*/, void** factory) {
  if (factory != nullptr) *factory = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

// Any thread.
AAX_Result ACFGetSDKVersion(uint64_t* version) {
  if (version == nullptr) return AAX_ERROR_NULL_OBJECT;
  *version = kAAX_SDKVersion;
  return AAX_SUCCESS;
}

// Host's main thread, once after loading: from here on, reports and log lines reach the host.
AAX_Result ACFStartup(AAX_IHostServices* hostServices) {
  AAX::StartHostServices(hostServices);
  return AAX_SUCCESS;
}

// Host's main thread, once before unloading: the host's services may go after this.
AAX_Result ACFShutdown() {
  AAX::StopHostServices();
  return AAX_SUCCESS;
}

// Host's main thread: whether no object of the module is alive any more.
AAX_Result ACFCanUnloadNow() {
  return CACFUnknown::ActiveObjects() == 0 ? AAX_SUCCESS : AAX_ERROR_MODULE_IN_USE;
}

}  // extern "C"
