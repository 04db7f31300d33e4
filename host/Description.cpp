/*
 * Records what a module declares while it registers. The collection hands out effect and component
 * descriptors and owns them in its two vectors. Each descriptor appends the calls it receives to
 * its own description. Adding a component to an effect, or registering an effect, copies that
 * description as it stands at that moment, so a descriptor must be filled before it is added.
 * Descriptors are recognised only by address among those this collection created, and any other
 * pointer gets AAX_ERROR_NULL_OBJECT. The finished result is read through Package().
 */
#include "host/Description.h"

#include <algorithm>

namespace {

// Texts the module passes may be null; the host keeps an empty one then.
std::string Text(const char* text) {
  // A null name or vendor is kept as an empty string, whereas titles and identifiers refuse null.
  return text == nullptr ? std::string() : std::string(text);
}

// The descriptor among those this request handed out, or null for anything else.
template <typename Own, typename Given>
Own* Find(const std::vector<std::unique_ptr<Own>>& owned, Given* given) {
  // The owned pointer is upcast to the interface and compared by address; the given pointer is
  // never dereferenced, so a pointer from elsewhere is simply not found.
  for (const auto& item : owned)
    if (static_cast<Given*>(item.get()) == given) return item.get();
  return nullptr;
}

}  // namespace

std::optional<uint32_t> ComponentDescription::Property(AAX_EProperty property) const {
  // Searching from the back makes the latest entry win: adding (p, 1) then (p, 2) yields 2.
  const auto last = std::find_if(properties.rbegin(), properties.rend(),
                                 [property](const auto& entry) { return entry.first == property; });
  if (last == properties.rend()) return std::nullopt;
  return last->second;
}

// The first pair of that kind wins if the module added the kind twice.
AAX_CProcPtr EffectDescription::CreateProc(AAX_EProcPtrID kind) const {
  for (const auto& [procKind, proc] : createProcs)
    if (procKind == kind) return proc;
  return nullptr;
}

// Every call on the registration thread, while the request runs; what is added is only recorded.
class HostCollection::Component final : public AAX_IHostComponentDescriptor {
 public:
  AAX_Result AddProperty(AAX_EProperty property, uint32_t value) override {
    // Duplicates are kept; Property resolves them.
    description.properties.emplace_back(property, value);
    return AAX_SUCCESS;
  }
  AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t mask) override {
    description.midiNodes.push_back({type, Text(name), mask});
    return AAX_SUCCESS;
  }
  AAX_Result AddAuxOutputStem(const char* name, AAX_EStemFormat stemFormat) override {
    description.auxOutputStems.push_back({Text(name), stemFormat});
    return AAX_SUCCESS;
  }
  AAX_Result AddMeters(const uint32_t* meterIds, int32_t count) override {
    // Null with a zero or negative count is accepted and adds nothing, because std::max(count, 0)
    // makes the range empty; a count of -3 appends zero ids.
    if (meterIds == nullptr && count > 0) return AAX_ERROR_NULL_OBJECT;
    description.meterIds.insert(description.meterIds.end(), meterIds, meterIds + std::max(count, 0));
    return AAX_SUCCESS;
  }
  AAX_Result AddSideChainIn() override {
    // Each call counts one more side-chain input; there is nothing else to record.
    ++description.sideChainInputs;
    return AAX_SUCCESS;
  }
  AAX_Result AddRenderProc(AAX_CRenderProc renderProc) override {
    if (renderProc == nullptr) return AAX_ERROR_NULL_OBJECT;
    description.renderProcs.push_back(renderProc);
    return AAX_SUCCESS;
  }

  ComponentDescription description;
};

// Every call on the registration thread, while the request runs; what is added is only recorded.
class HostCollection::Effect final : public AAX_IHostEffectDescriptor {
 public:
  explicit Effect(HostCollection& collection) : collection(collection) {}

  AAX_Result AddTitle(const char* title) override {
    if (title == nullptr) return AAX_ERROR_NULL_OBJECT;
    description.titles.emplace_back(title);
    return AAX_SUCCESS;
  }
  AAX_Result AddCategoryBits(uint32_t categoryBits) override {
    // Bits accumulate and are never cleared: 0x1 then 0x4 gives 0x5.
    description.categoryBits |= categoryBits;
    return AAX_SUCCESS;
  }
  AAX_IHostComponentDescriptor* NewComponentDescriptor() override {
    // The collection, not the effect, owns the component, so AddComponent can find it there and it
    // lives for the whole request.
    collection.components.push_back(std::make_unique<Component>());
    return collection.components.back().get();
  }
  AAX_Result AddComponent(AAX_IHostComponentDescriptor* component) override {
    const Component* own = Find(collection.components, component);
    if (own == nullptr) return AAX_ERROR_NULL_OBJECT;
    // A copy is taken, so later calls on this component descriptor leave the effect unchanged.
    description.components.push_back(own->description);
    return AAX_SUCCESS;
  }
  AAX_Result AddCreateProc(AAX_CProcPtr createProc, AAX_EProcPtrID kind) override {
    if (createProc == nullptr) return AAX_ERROR_NULL_OBJECT;
    description.createProcs.emplace_back(kind, createProc);
    return AAX_SUCCESS;
  }

  EffectDescription description;

 private:
  HostCollection& collection;
};

// Defaulted here, where Effect and Component are complete types, so the unique_ptr vectors can
// destroy them.
HostCollection::HostCollection() = default;
HostCollection::~HostCollection() = default;

AAX_IHostEffectDescriptor* HostCollection::NewEffectDescriptor() {
  // Each call makes a new descriptor; none is registered until RegisterEffect names it.
  effects.push_back(std::make_unique<Effect>(*this));
  return effects.back().get();
}

AAX_Result HostCollection::AddPackageTitle(const char* title) {
  if (title == nullptr) return AAX_ERROR_NULL_OBJECT;
  package.titles.emplace_back(title);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::RegisterEffect(const char* identifier, AAX_IHostEffectDescriptor* effect) {
  const Effect* own = Find(effects, effect);
  // The identifier is set on the copy after it is made, so registering one descriptor twice under
  // two identifiers gives two effects.
  if (own == nullptr || identifier == nullptr) return AAX_ERROR_NULL_OBJECT;
  package.effects.push_back(own->description);
  package.effects.back().identifier = identifier;
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetVendorName(const char* name) {
  package.vendorName = Text(name);
  return AAX_SUCCESS;
}

// The version stays empty in the package until this is called; a later call replaces it.
AAX_Result HostCollection::SetPackageVersionNumber(uint32_t version) {
  package.version = version;
  return AAX_SUCCESS;
}
