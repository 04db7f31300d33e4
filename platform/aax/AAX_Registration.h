// The SDK's registration routine, between the host's registration request and the plug-in's description.
#pragma once

#include "platform/aax/AAX_ICollection.h"

using AAX_CDescribeEffectsProc = AAX_Result (*)(AAX_ICollection* collection);

// Thread of the host's registration request: wraps the host's collection, runs the description and turns
// what escapes it into a result code. The description is passed in, so that this library needs none of
// the plug-in's code.
AAX_Result AAXRegisterPlugin(AAX_IHostCollection* hostCollection, AAX_CDescribeEffectsProc describeEffects);

// The plug-in's description, defined by the module.
AAX_Result DescribeEffects(AAX_ICollection* collection);
