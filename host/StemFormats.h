// The channel layouts the host can feed from a file, by stem format.
#pragma once

#include <string>

#include "host/Description.h"
#include "platform/aax/AAX_IHostDescription.h"

struct StemFormatInfo {
  AAX_EStemFormat format;
  int channels;
  const char* name;
};

inline constexpr StemFormatInfo kStemFormats[] = {
    {AAX_eStemFormat_Mono, 1, "mono"},
    {AAX_eStemFormat_Stereo, 2, "stereo"},
};

// The entry for a stem format or a channel count; null when the host knows none.
const StemFormatInfo* FindStemFormat(AAX_EStemFormat format);
const StemFormatInfo* FindStemFormatForChannels(int channels);

// "mono", "stereo", or the number in hexadecimal.
std::string StemFormatName(AAX_EStemFormat format);

// The component whose input and output both take `channels` channels and that has a render procedure;
// null when the effect has none.
const ComponentDescription* FindComponentForChannels(const EffectDescription& effect, int channels);
