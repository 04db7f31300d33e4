// The description a module gives of itself at registration, as the host keeps it, and the host's side of
// a registration request: the collection and the descriptors it hands out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/aax/AAX_IHostDescription.h"

struct MidiNodeDescription {
  AAX_EMIDINodeType type;
  std::string name;
  uint32_t mask;
};

struct AuxOutputStemDescription {
  std::string name;
  AAX_EStemFormat format;
};

struct ComponentDescription {
  std::vector<std::pair<AAX_EProperty, uint32_t>> properties;  // in the order added
  std::vector<MidiNodeDescription> midiNodes;
  std::vector<AuxOutputStemDescription> auxOutputStems;
  std::vector<uint32_t> meterIds;
  int sideChainInputs = 0;
  std::vector<AAX_CRenderProc> renderProcs;

  // The value last added for the property.
  std::optional<uint32_t> Property(AAX_EProperty property) const;
};

struct EffectDescription {
  std::string identifier;
  std::vector<std::string> titles;
  uint32_t categoryBits = 0;
  std::vector<ComponentDescription> components;
  std::vector<std::pair<AAX_EProcPtrID, AAX_CProcPtr>> createProcs;

  // The create procedure of that kind; null when there is none.
  AAX_CProcPtr CreateProc(AAX_EProcPtrID kind) const;
};

struct PackageDescription {
  std::vector<std::string> titles;
  std::string vendorName;
  std::optional<uint32_t> version;
  std::vector<EffectDescription> effects;  // the registered ones
};

// One registration request. The descriptors it hands out live as long as it does; what the module
// registers is copied into the package description.
class HostCollection final : public AAX_IHostCollection {
 public:
  HostCollection();
  ~HostCollection();
  HostCollection(const HostCollection&) = delete;
  HostCollection& operator=(const HostCollection&) = delete;

  // Registration thread, while the request runs.
  AAX_IHostEffectDescriptor* NewEffectDescriptor() override;
  AAX_Result AddPackageTitle(const char* title) override;
  AAX_Result RegisterEffect(const char* identifier, AAX_IHostEffectDescriptor* effect) override;
  AAX_Result SetVendorName(const char* name) override;
  AAX_Result SetPackageVersionNumber(uint32_t version) override;

  const PackageDescription& Package() const { return package; }

 private:
  class Effect;
  class Component;

  PackageDescription package;
  std::vector<std::unique_ptr<Effect>> effects;
  std::vector<std::unique_ptr<Component>> components;
};
