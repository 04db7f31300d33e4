// The SDK's view of the host's collection during one registration request. It owns the effect
// descriptors it hands out until the request ends. Each call returns AAX_ERROR_NULL_OBJECT when there is
// no host collection behind it.
#pragma once

#include <memory>
#include <vector>

#include "platform/aax/AAX_IEffectDescriptor.h"

class AAX_ICollection {
 public:
  explicit AAX_ICollection(AAX_IHostCollection* host) : host(host) {}
  AAX_ICollection(const AAX_ICollection&) = delete;
  AAX_ICollection& operator=(const AAX_ICollection&) = delete;

  // A new effect descriptor owned by the collection, or null when the host gives none.
  AAX_IEffectDescriptor* CreateEffectDescriptor();
  AAX_Result AddPackageTitle(const char* title);
  AAX_Result RegisterEffect(const char* identifier, AAX_IEffectDescriptor* effect);
  AAX_Result SetVendorName(const char* name);
  AAX_Result SetPackageVersionNumber(uint32_t version);

 private:
  AAX_IHostCollection* host;
  std::vector<std::unique_ptr<AAX_IEffectDescriptor>> descriptors;
};
