/*
 * Keeps a process-wide map from font id to shared, immutable Font objects, guarded by one mutex,
 * and turns UTF-8 text into widths, line heights and coverage masks through stb_truetype. A Font
 * owns its file bytes and the parsed face that points into them, so the bytes live exactly as long
 * as the face. Measuring and rasterising both decode the text to code points first. Both then walk
 * the points adding each glyph's advance plus the kerning to the next one, so a mask is as wide as
 * the measured width plus a margin. Registration builds and checks the face before it takes the
 * lock.
 */
#include "platform/igraphics/Fonts.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace iplug::igraphics {

namespace {

// Function-local statics, so the mutex and the map are built on first use, whatever the order of
// static initialisation.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::shared_ptr<const Font>>& Registry() {
  static std::map<std::string, std::shared_ptr<const Font>> fonts;
  return fonts;
}

// UTF-8 to code points; a broken sequence yields its bytes one by one.
std::vector<int> CodePoints(const std::string& text) {
  std::vector<int> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. A stray continuation byte, or 0xF8 and above, counts as length 1 and comes
    // out as its own byte value.
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For example, "é" is C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    int point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // A sequence cut off by the end of the string is broken from the start; otherwise the loop
    // stops at the first byte that is not 10xxxxxx.
    bool whole = i + size_t(length) <= text.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
      whole = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    // On a broken sequence only the lead is emitted and the scan resumes at the next byte, so the
    // bytes after it are decoded again on their own.
    points.push_back(whole ? point : lead);
    i += whole ? size_t(length) : 1;
  }
  return points;
}

}  // namespace

struct Font::Face {
  stbtt_fontinfo info;
};

// Only face index 0 of the file is used. valid stays false when the offset lookup fails or
// stb_truetype cannot parse the tables; the measuring methods do not look at it, so callers go by
// IsValid, as RegisterFont does.
Font::Font(std::vector<unsigned char> fontBytes)
    : bytes(std::move(fontBytes)), face(std::make_unique<Face>()) {
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  valid = offset >= 0 && stbtt_InitFont(&face->info, bytes.data(), offset) != 0;
}

Font::~Font() = default;

float Font::MeasureWidth(const std::string& text, float pixelSize) const {
  // Metrics come back in font units, and the sum is scaled once at the end. pixelSize maps the em
  // square, not ascent to descent, to pixels.
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, pixelSize);
  const std::vector<int> points = CodePoints(text);
  int total = 0;
  // Each glyph adds its advance, and every glyph but the last adds its kerning with the next one.
  // The bearing is read but not used; empty text measures 0.
  for (size_t i = 0; i < points.size(); ++i) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face->info, points[i], &advance, &bearing);
    total += advance;
    if (i + 1 < points.size()) total += stbtt_GetCodepointKernAdvance(&face->info, points[i], points[i + 1]);
  }
  return float(total) * scale;
}

float Font::LineHeight(float pixelSize) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  // Ascent minus the negative descent, scaled; the line gap is left out.
  return float(ascent - descent) * stbtt_ScaleForMappingEmToPixels(&face->info, pixelSize);
}

TextMask Font::Rasterise(const std::string& text, float pixelSize) const {
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, pixelSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  TextMask mask;
  // Baseline row is the ascent rounded up. For example, ascent 1800 units at scale 0.01 gives
  // baseline 18; descent -400 adds 4 rows below, plus one, for a height of 23.
  mask.baseline = int(std::ceil(float(ascent) * scale));
  // Two extra columns: one on the left, where the pen starts at 1, and one on the right.
  mask.width = int(std::ceil(MeasureWidth(text, pixelSize))) + 2;
  mask.height = mask.baseline + int(std::ceil(float(-descent) * scale)) + 1;
  mask.coverage.assign(size_t(mask.width) * size_t(mask.height), 0);

  const std::vector<int> points = CodePoints(text);
  float penX = 1.f;
  std::vector<unsigned char> glyph;
  for (size_t i = 0; i < points.size(); ++i) {
    const int c = points[i];
    // The pen's fractional part goes to stb_truetype so each glyph is rendered where it really
    // falls; the whole part becomes the integer offset in left below.
    const float shiftX = penX - std::floor(penX);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&face->info, c, scale, scale, shiftX, 0.f, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // Glyphs with an empty box, such as a space, draw nothing but still advance the pen.
    if (w > 0 && h > 0) {
      glyph.assign(size_t(w) * size_t(h), 0);
      // The stride equals w, so the glyph buffer is packed row after row with no padding.
      stbtt_MakeCodepointBitmapSubpixel(&face->info, glyph.data(), w, h, w, scale, scale, shiftX, 0.f, c);
      // Neighbouring glyph boxes may overlap: keep the larger coverage.
      const int left = int(std::floor(penX)) + x0;
      const int top = mask.baseline + y0;
      for (int row = 0; row < h; ++row) {
        const int y = top + row;
        // Rows and columns outside the mask are skipped one by one, so overhanging glyphs are
        // clipped to the mask.
        if (y < 0 || y >= mask.height) continue;
        for (int col = 0; col < w; ++col) {
          const int x = left + col;
          if (x < 0 || x >= mask.width) continue;
          unsigned char& out = mask.coverage[size_t(y) * size_t(mask.width) + size_t(x)];
          out = std::max(out, glyph[size_t(row) * size_t(w) + size_t(col)]);
        }
      }
    }
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face->info, c, &advance, &bearing);
    // The pen follows the same advance-plus-kerning sum as MeasureWidth, kept in floats, so the
    // glyphs land within the width computed from it.
    penX += float(advance) * scale;
    if (i + 1 < points.size())
      penX += float(stbtt_GetCodepointKernAdvance(&face->info, c, points[i + 1])) * scale;
  }
  return mask;
}

// The face is parsed outside the lock, and an invalid one is never stored. emplace leaves an
// existing id untouched, yet the call still returns true.
bool RegisterFont(const std::string& fontID, std::vector<unsigned char> bytes) {
  auto font = std::make_shared<const Font>(std::move(bytes));
  if (!font->IsValid()) return false;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().emplace(fontID, std::move(font));
  return true;
}

// Returns a shared pointer, so a found font stays alive while the caller holds it; an unknown id
// gives null.
std::shared_ptr<const Font> FindFont(const std::string& fontID) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto found = Registry().find(fontID);
  return found != Registry().end() ? found->second : nullptr;
}

}  // namespace iplug::igraphics
