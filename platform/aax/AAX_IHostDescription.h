// What a host implements to take a module's description: the collection that the registration entry point
// receives, the effect and component descriptors it hands out. Pure interfaces: a host implements them
// without any of the module's code, and the module reaches them only through the SDK's wrappers.
#pragma once

#include <cstdint>

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_Render.h"

// The channel layout of a component's input or output.
using AAX_EStemFormat = uint32_t;
constexpr AAX_EStemFormat AAX_eStemFormat_Mono = 0x00000001;
constexpr AAX_EStemFormat AAX_eStemFormat_Stereo = 0x00010002;
constexpr AAX_EStemFormat AAX_eStemFormat_None = 0xFF9C0000;

// What a create procedure makes, and so the type the host calls it as.
enum AAX_EProcPtrID : int32_t {
  kAAX_ProcPtrID_Create_EffectParameters = 0,  // AAX_CCreateEffectParametersProc
  kAAX_ProcPtrID_Create_EffectGUI = 1,         // AAX_CCreateEffectGUIProc
};
// A create procedure as it is passed; the host converts it back to the type its kind names. Each call
// returns a new object with one reference, which the caller owns, or null.
using AAX_CProcPtr = void (*)();
using AAX_CCreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CCreateEffectGUIProc = AAX_IEffectGUI* (*)();

enum class AAX_EMIDINodeType : int32_t { Global, LocalInput, LocalOutput, Transport };

// Properties of a component; the numbers are this stand-in's own.
enum class AAX_EProperty : int32_t {
  ManufacturerID = 1,
  ProductID,
  PlugInID_Native,
  PlugInID_AudioSuite,
  InputStemFormat,
  OutputStemFormat,
  HybridInputStemFormat,
  HybridOutputStemFormat,
  CanBypass,
  LatencyContribution,
  UsesTransport,
  SupportsSideChainInput,
  UsesHostGeneratedGUI,
  Property304 = 304,
};

// Every call is made on the thread of the registration request, while it runs.
class AAX_IHostComponentDescriptor {
 public:
  virtual AAX_Result AddProperty(AAX_EProperty property, uint32_t value) = 0;
  virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0;
  virtual AAX_Result AddAuxOutputStem(const char* name, AAX_EStemFormat stemFormat) = 0;
  virtual AAX_Result AddMeters(const uint32_t* meterIds, int32_t count) = 0;
  virtual AAX_Result AddSideChainIn() = 0;
  virtual AAX_Result AddRenderProc(AAX_CRenderProc renderProc) = 0;

 protected:
  ~AAX_IHostComponentDescriptor() = default;  // the host's to delete
};

class AAX_IHostEffectDescriptor {
 public:
  virtual AAX_Result AddTitle(const char* title) = 0;
  virtual AAX_Result AddCategoryBits(uint32_t categoryBits) = 0;
  // A new component, the host's until the registration request ends; null when it has none to give.
  virtual AAX_IHostComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IHostComponentDescriptor* component) = 0;
  virtual AAX_Result AddCreateProc(AAX_CProcPtr createProc, AAX_EProcPtrID kind) = 0;

 protected:
  ~AAX_IHostEffectDescriptor() = default;
};

class AAX_IHostCollection {
 public:
  // A new effect descriptor, the host's until the registration request ends; null when it has none.
  virtual AAX_IHostEffectDescriptor* NewEffectDescriptor() = 0;
  virtual AAX_Result AddPackageTitle(const char* title) = 0;
  virtual AAX_Result RegisterEffect(const char* identifier, AAX_IHostEffectDescriptor* effect) = 0;
  virtual AAX_Result SetVendorName(const char* name) = 0;
  virtual AAX_Result SetPackageVersionNumber(uint32_t version) = 0;

 protected:
  ~AAX_IHostCollection() = default;
};

// The host's services for the module, from ACFStartup to ACFShutdown. Any thread.
class AAX_IHostServices {
 public:
  // A check in the module failed; the module goes on. The description passes flags 1.
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) = 0;
  // One line for the host's log.
  virtual AAX_Result Trace(const char* message) = 0;

 protected:
  ~AAX_IHostServices() = default;
};
