// The module's exported entry points, with C linkage: the only names a host looks up in the module.
#pragma once

#include <cstdint>

#include "platform/aax/AAX_IHostDescription.h"

// The version that ACFGetSDKVersion reports: this stand-in's own, 1.0.
constexpr uint64_t kAAX_SDKVersion = 0x00010000;

extern "C" {
AAX_Result ACFRegisterPlugin(AAX_IHostCollection* collection);
AAX_Result ACFRegisterComponent(AAX_IHostCollection* collection, uint32_t index);
AAX_Result ACFGetClassFactory(uint32_t classID, void** factory);
AAX_Result ACFGetSDKVersion(uint64_t* version);
AAX_Result ACFStartup(AAX_IHostServices* hostServices);
AAX_Result ACFShutdown();
AAX_Result ACFCanUnloadNow();
}

// The types a host converts the looked-up addresses to.
using ACFRegisterPluginProc = decltype(&ACFRegisterPlugin);
using ACFRegisterComponentProc = decltype(&ACFRegisterComponent);
using ACFGetClassFactoryProc = decltype(&ACFGetClassFactory);
using ACFGetSDKVersionProc = decltype(&ACFGetSDKVersion);
using ACFStartupProc = decltype(&ACFStartup);
using ACFShutdownProc = decltype(&ACFShutdown);
using ACFCanUnloadNowProc = decltype(&ACFCanUnloadNow);
