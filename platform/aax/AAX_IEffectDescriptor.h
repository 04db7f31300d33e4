// The SDK's view of the host's effect and component descriptors. Each call goes to the host object
// behind it and returns AAX_ERROR_NULL_OBJECT when there is none.
#pragma once

#include <memory>
#include <vector>

#include "platform/aax/AAX_IHostDescription.h"

class AAX_IComponentDescriptor {
 public:
  explicit AAX_IComponentDescriptor(AAX_IHostComponentDescriptor* host) : host(host) {}

  AAX_Result AddProperty(AAX_EProperty property, uint32_t value);
  AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t mask);
  AAX_Result AddAuxOutputStem(const char* name, AAX_EStemFormat stemFormat);
  AAX_Result AddMeters(const uint32_t* meterIds, int32_t count);
  AAX_Result AddSideChainIn();
  AAX_Result AddRenderProc(AAX_CRenderProc renderProc);

  AAX_IHostComponentDescriptor* HostObject() const { return host; }

 private:
  AAX_IHostComponentDescriptor* host;
};

class AAX_IEffectDescriptor {
 public:
  explicit AAX_IEffectDescriptor(AAX_IHostEffectDescriptor* host) : host(host) {}

  AAX_Result AddTitle(const char* title);
  AAX_Result AddCategoryBits(uint32_t categoryBits);
  // A new component, owned by this descriptor; its calls fail when the host gave no component object.
  AAX_IComponentDescriptor* NewComponentDescriptor();
  AAX_Result AddComponent(AAX_IComponentDescriptor* component);
  // The procedure's type has to match its kind, so the two kinds take their own types.
  AAX_Result AddCreateProc(AAX_CCreateEffectParametersProc createProc, AAX_EProcPtrID kind);
  AAX_Result AddCreateProc(AAX_CCreateEffectGUIProc createProc, AAX_EProcPtrID kind);

  AAX_IHostEffectDescriptor* HostObject() const { return host; }

 private:
  AAX_IHostEffectDescriptor* host;
  std::vector<std::unique_ptr<AAX_IComponentDescriptor>> components;
};
