/*
 * Passes each registration call on to the host collection, or returns AAX_ERROR_NULL_OBJECT when
 * there is none. CreateEffectDescriptor wraps each host descriptor and keeps the wrapper in the
 * collection. RegisterEffect later hands the host object inside that wrapper back to the host.
 */
#include "platform/aax/AAX_ICollection.h"

AAX_IEffectDescriptor* AAX_ICollection::CreateEffectDescriptor() {
  AAX_IHostEffectDescriptor* hostEffect = host != nullptr ? host->NewEffectDescriptor() : nullptr;
  // When the host gives no descriptor, no wrapper is stored and the caller gets null.
  if (hostEffect == nullptr) return nullptr;
  descriptors.push_back(std::make_unique<AAX_IEffectDescriptor>(hostEffect));
  // Each wrapper sits behind a unique_ptr, so its address stays the same when the vector grows,
  // until the collection is destroyed.
  return descriptors.back().get();
}

AAX_Result AAX_ICollection::AddPackageTitle(const char* title) {
  return host != nullptr ? host->AddPackageTitle(title) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_ICollection::RegisterEffect(const char* identifier, AAX_IEffectDescriptor* effect) {
  if (host == nullptr || effect == nullptr) return AAX_ERROR_NULL_OBJECT;
  return host->RegisterEffect(identifier, effect->HostObject());
}

AAX_Result AAX_ICollection::SetVendorName(const char* name) {
  return host != nullptr ? host->SetVendorName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_ICollection::SetPackageVersionNumber(uint32_t version) {
  return host != nullptr ? host->SetPackageVersionNumber(version) : AAX_ERROR_NULL_OBJECT;
}
