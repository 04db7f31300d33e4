// A host's side of the description that records every call. Any call can be made to fail with a given
// code, and the two calls that hand out descriptors can be made to return null. Built on the host
// interfaces alone, as a host is.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/aax/AAX_IHostDescription.h"

// A collection's effects and components all hold a reference to the collection's single HostCalls.
// So calls lists one sequence across all of them, and one failure map and null set apply
// everywhere.
struct HostCalls {
  std::vector<std::string> calls;
  std::map<std::string, AAX_Result> failures;  // by call name
  std::set<std::string> nulls;                 // "NewEffectDescriptor", "NewComponentDescriptor"

  // The name is logged first, so failing calls appear in calls too. A name with no configured
  // failure succeeds.
  AAX_Result Call(const std::string& name) {
    calls.push_back(name);
    const auto failure = failures.find(name);
    return failure == failures.end() ? AAX_SUCCESS : failure->second;
  }
  // Makes the call and, when it succeeds, stores what it carried.
  template <typename Store>
  AAX_Result Record(const std::string& name, Store store) {
    const AAX_Result result = Call(name);
    // The store lambda runs only on success, so a failed call leaves the recorded fields
    // untouched.
    if (result == AAX_SUCCESS) store();
    return result;
  }
  // Also logs the call. It consults nulls only, never failures, so a descriptor request cannot be
  // given an error code.
  bool GivesNull(const std::string& name) {
    calls.push_back(name);
    return nulls.count(name) != 0;
  }
};

struct RecordedNode {
  AAX_EMIDINodeType type;
  std::string name;
  uint32_t mask;
  bool operator==(const RecordedNode&) const = default;
};

struct RecordedStem {
  std::string name;
  AAX_EStemFormat format;
  bool operator==(const RecordedStem&) const = default;
};

// What succeeded is recorded; a failing call records nothing.
class RecordingComponent final : public AAX_IHostComponentDescriptor {
 public:
  // Keeps a reference to the host's HostCalls, which must outlive the component.
  explicit RecordingComponent(HostCalls& host) : host(host) {}

  AAX_Result AddProperty(AAX_EProperty property, uint32_t value) override {
    // A repeated property overwrites the earlier value, so properties holds the last value per
    // property.
    return host.Record("AddProperty", [&] { properties[property] = value; });
  }
  AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t mask) override {
    return host.Record("AddMIDINode", [&] { nodes.push_back({type, name, mask}); });
  }
  AAX_Result AddAuxOutputStem(const char* name, AAX_EStemFormat format) override {
    return host.Record("AddAuxOutputStem", [&] { auxOutputStems.push_back({name, format}); });
  }
  AAX_Result AddMeters(const uint32_t* ids, int32_t count) override {
    // Replaces any earlier meters with the count ids read from ids.
    return host.Record("AddMeters", [&] { meters.assign(ids, ids + count); });
  }
  AAX_Result AddSideChainIn() override {
    // Counts calls; each successful call adds one.
    return host.Record("AddSideChainIn", [&] { ++sideChainInputs; });
  }
  AAX_Result AddRenderProc(AAX_CRenderProc proc) override {
    return host.Record("AddRenderProc", [&] { renderProcs.push_back(proc); });
  }

  std::map<AAX_EProperty, uint32_t> properties;
  std::vector<RecordedNode> nodes;
  std::vector<RecordedStem> auxOutputStems;
  std::vector<uint32_t> meters;
  int sideChainInputs = 0;
  std::vector<AAX_CRenderProc> renderProcs;

 private:
  HostCalls& host;
};

class RecordingEffect final : public AAX_IHostEffectDescriptor {
 public:
  explicit RecordingEffect(HostCalls& host) : host(host) {}

  AAX_Result AddTitle(const char* title) override {
    return host.Record("AddTitle", [&] { titles.push_back(title); });
  }
  AAX_Result AddCategoryBits(uint32_t bits) override {
    return host.Record("AddCategoryBits", [&] { categoryBits.push_back(bits); });
  }
  // The new descriptor is owned by made whether or not it is added later; only AddComponent puts
  // it in components.
  AAX_IHostComponentDescriptor* NewComponentDescriptor() override {
    if (host.GivesNull("NewComponentDescriptor")) return nullptr;
    made.push_back(std::make_unique<RecordingComponent>(host));
    return made.back().get();
  }
  AAX_Result AddComponent(AAX_IHostComponentDescriptor* component) override {
    return host.Record("AddComponent",
                       [&] { components.push_back(static_cast<RecordingComponent*>(component)); });
  }
  AAX_Result AddCreateProc(AAX_CProcPtr proc, AAX_EProcPtrID kind) override {
    return host.Record("AddCreateProc", [&] { createProcs.push_back({kind, proc}); });
  }

  std::vector<std::string> titles;
  std::vector<uint32_t> categoryBits;
  // Non-owning pointers into made, in the order they were added.
  std::vector<RecordingComponent*> components;
  std::vector<std::pair<AAX_EProcPtrID, AAX_CProcPtr>> createProcs;

 private:
  HostCalls& host;
  std::vector<std::unique_ptr<RecordingComponent>> made;
};

class RecordingCollection final : public AAX_IHostCollection {
 public:
  // Each call makes a new effect, so repeated registrations fill effects[0], effects[1] and so on.
  AAX_IHostEffectDescriptor* NewEffectDescriptor() override {
    if (host.GivesNull("NewEffectDescriptor")) return nullptr;
    effects.push_back(std::make_unique<RecordingEffect>(host));
    return effects.back().get();
  }
  AAX_Result AddPackageTitle(const char* title) override {
    return host.Record("AddPackageTitle", [&] { packageTitles.push_back(title); });
  }
  AAX_Result RegisterEffect(const char* identifier, AAX_IHostEffectDescriptor* effect) override {
    return host.Record("RegisterEffect", [&] {
      // The pointer is non-owning and relies on the effect having come from NewEffectDescriptor.
      registered.push_back({identifier, static_cast<RecordingEffect*>(effect)});
    });
  }
  AAX_Result SetVendorName(const char* name) override {
    return host.Record("SetVendorName", [&] { vendorNames.push_back(name); });
  }
  AAX_Result SetPackageVersionNumber(uint32_t version) override {
    return host.Record("SetPackageVersionNumber", [&] { versions.push_back(version); });
  }

  // The one effect described (the test fails on its absence before using it).
  RecordingEffect& Effect() { return *effects.at(0); }

  // Declared before effects, so it is destroyed after the effects that hold a reference to it.
  HostCalls host;
  std::vector<std::unique_ptr<RecordingEffect>> effects;
  std::vector<std::string> packageTitles;
  std::vector<std::pair<std::string, RecordingEffect*>> registered;
  std::vector<std::string> vendorNames;
  std::vector<uint32_t> versions;
};

struct RecordedAssertion {
  std::string file;
  int32_t line;
  std::string note;
  int32_t flags;
};

class RecordingServices final : public AAX_IHostServices {
 public:
  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) override {
    assertions.push_back({file, line, note, flags});
    // Always reports success, so recording never changes the path the module takes.
    return AAX_SUCCESS;
  }
  AAX_Result Trace(const char* message) override {
    traces.push_back(message);
    return AAX_SUCCESS;
  }

  std::vector<RecordedAssertion> assertions;
  std::vector<std::string> traces;
};
