/*
 * Passes component and effect descriptor calls on to their host objects, or returns
 * AAX_ERROR_NULL_OBJECT when there is none. An effect descriptor creates and owns component
 * wrappers, then hands their host objects back to the host through AddComponent. Create procedures
 * are passed as one generic procedure type, together with the kind the host uses to convert them
 * back.
 */
#include "platform/aax/AAX_IEffectDescriptor.h"

AAX_Result AAX_IComponentDescriptor::AddProperty(AAX_EProperty property, uint32_t value) {
  return host != nullptr ? host->AddProperty(property, value) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t mask) {
  return host != nullptr ? host->AddMIDINode(type, name, mask) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddAuxOutputStem(const char* name, AAX_EStemFormat stemFormat) {
  return host != nullptr ? host->AddAuxOutputStem(name, stemFormat) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddMeters(const uint32_t* meterIds, int32_t count) {
  return host != nullptr ? host->AddMeters(meterIds, count) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddSideChainIn() {
  return host != nullptr ? host->AddSideChainIn() : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddRenderProc(AAX_CRenderProc renderProc) {
  return host != nullptr ? host->AddRenderProc(renderProc) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IEffectDescriptor::AddTitle(const char* title) {
  return host != nullptr ? host->AddTitle(title) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IEffectDescriptor::AddCategoryBits(uint32_t categoryBits) {
  return host != nullptr ? host->AddCategoryBits(categoryBits) : AAX_ERROR_NULL_OBJECT;
}

AAX_IComponentDescriptor* AAX_IEffectDescriptor::NewComponentDescriptor() {
  AAX_IHostComponentDescriptor* hostComponent = host != nullptr ? host->NewComponentDescriptor() : nullptr;
  // The wrapper is stored even when the host gives no component. The caller therefore always gets
  // a non-null pointer, but that wrapper's calls return AAX_ERROR_NULL_OBJECT and AddComponent
  // refuses it.
  components.push_back(std::make_unique<AAX_IComponentDescriptor>(hostComponent));
  return components.back().get();
}

AAX_Result AAX_IEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  // A wrapper with no host object behind it is refused here, before the host is reached.
  if (host == nullptr || component == nullptr || component->HostObject() == nullptr)
    return AAX_ERROR_NULL_OBJECT;
  return host->AddComponent(component->HostObject());
}

AAX_Result AAX_IEffectDescriptor::AddCreateProc(AAX_CCreateEffectParametersProc createProc,
                                                AAX_EProcPtrID kind) {
  // The cast only changes the pointer's type. The host has to convert it back to the type its kind
  // names before calling it, and the kind passed is not checked against this overload.
  return host != nullptr ? host->AddCreateProc(reinterpret_cast<AAX_CProcPtr>(createProc), kind)
                         : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IEffectDescriptor::AddCreateProc(AAX_CCreateEffectGUIProc createProc, AAX_EProcPtrID kind) {
  return host != nullptr ? host->AddCreateProc(reinterpret_cast<AAX_CProcPtr>(createProc), kind)
                         : AAX_ERROR_NULL_OBJECT;
}
