// The effect's description to the host, run for every registration request.
#pragma once

#include "platform/aax/AAX_Registration.h"
#include "platform/iplug/ComponentSetup.h"

// The maker's domain reversed, then "aax" and the product word.
inline constexpr const char* kEffectIdentifier = "com.kelvaro.aax.KAVR";

// Adds each line of the name (up to "\n") as a title of the effect and as a package title, up to the
// first empty line. Returns the OR of the titles' results.
AAX_Result AddEffectTitles(AAX_IEffectDescriptor& effect, AAX_ICollection& collection, const char* name);

// Fills the record of the configuration at this position of the configuration text.
void FillComponentSetup(int position, const iplug::IOConfig& config, AAX_CTypeID nativeTypeCode,
                        AAX_CTypeID audioSuiteTypeCode, iplug::ComponentSetup& setup);
