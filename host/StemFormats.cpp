/*
 * Looks up the host's stem-format table by format or by channel count, scanning in table order and
 * returning the first match. The table also names formats for messages and picks the effect
 * component whose input and output both match a file's channel count.
 */
#include "host/StemFormats.h"

#include <cstdio>

const StemFormatInfo* FindStemFormat(AAX_EStemFormat format) {
  for (const StemFormatInfo& info : kStemFormats)
    if (info.format == format) return &info;
  return nullptr;
}

const StemFormatInfo* FindStemFormatForChannels(int channels) {
  for (const StemFormatInfo& info : kStemFormats)
    if (info.channels == channels) return &info;
  return nullptr;
}

std::string StemFormatName(AAX_EStemFormat format) {
  if (const StemFormatInfo* info = FindStemFormat(format)) return info->name;
  if (format == AAX_eStemFormat_None) return "none";
  char text[16];
  // A format outside the table prints as eight hex digits, such as 0x00000000 padded from the
  // value.
  std::snprintf(text, sizeof text, "0x%08x", format);
  return text;
}

const ComponentDescription* FindComponentForChannels(const EffectDescription& effect, int channels) {
  const StemFormatInfo* format = FindStemFormatForChannels(channels);
  // When the channel count has no table entry, format is null and no component matches. Otherwise
  // the first component in the effect's order whose input and output both equal that format and
  // that has a render procedure is chosen.
  for (const ComponentDescription& component : effect.components)
    if (format != nullptr && component.Property(AAX_EProperty::InputStemFormat) == format->format &&
        component.Property(AAX_EProperty::OutputStemFormat) == format->format &&
        !component.renderProcs.empty())
      return &component;
  return nullptr;
}
