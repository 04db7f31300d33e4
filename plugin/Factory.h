// The module's entry points and the instance factory.
#pragma once

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/win/Windows.h"
#include "plugin/KAVR.h"

extern HINSTANCE gModuleInstance;

KAVR* CreatePluginInstance(const iplug::CreationInfo& info);
AAX_CEffectParameters* CreateParametersObject();
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
