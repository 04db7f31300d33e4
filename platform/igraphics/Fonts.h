// The font registry: TrueType faces by id, shared by every graphics object, with glyphs rasterised and
// measured by stb_truetype.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class Font;

// Any thread, under the registry's lock. False when the bytes hold no usable face; an id registered
// before keeps its first face.
bool RegisterFont(const std::string& fontID, std::vector<unsigned char> bytes);
std::shared_ptr<const Font> FindFont(const std::string& fontID);

// A line of text as an 8-bit coverage mask, at a size in pixels.
struct TextMask {
  int width = 0;
  int height = 0;
  int baseline = 0;  // from the mask's top
  std::vector<unsigned char> coverage;
};

class Font {
 public:
  explicit Font(std::vector<unsigned char> bytes);
  ~Font();
  bool IsValid() const { return valid; }

  // Advance width and line height of the text at the pixel size (em size).
  float MeasureWidth(const std::string& text, float pixelSize) const;
  float LineHeight(float pixelSize) const;
  TextMask Rasterise(const std::string& text, float pixelSize) const;

 private:
  struct Face;
  std::vector<unsigned char> bytes;
  std::unique_ptr<Face> face;
  bool valid = false;
};

}  // namespace iplug::igraphics
