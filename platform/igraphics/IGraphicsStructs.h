// The graphics layer's small records: rectangles in points, colours, text styles, mouse modifiers, and the
// bitmap record a fetch fills.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

// Beyond any side a drawing surface can have, in pixels; the back end refuses what it cannot hold.
inline constexpr int kMaxWholeSize = 1 << 24;

// A size in points or pixels as a whole number, truncated, for every input: NaN and sizes below 1 give 0,
// sizes beyond kMaxWholeSize give kMaxWholeSize.
inline int WholeSize(double size) {
  if (!(size >= 1.0)) return 0;
  return size >= double(kMaxWholeSize) ? kMaxWholeSize : int(size);
}

// Points of the unscaled editor: x to the right, y downward.
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return (L + R) / 2.f; }
  float MH() const { return (T + B) / 2.f; }
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool operator==(const IRECT&) const = default;
};

// Four components 0 .. 255 in the order A, R, G, B.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  bool operator==(const IColor&) const = default;
};

inline constexpr IColor kColorBlack{255, 0, 0, 0};

// The framework's default text style: the bubble's.
struct TextStyle {
  std::string font = "Roboto-Regular";
  float size = 14.f;
  IColor color = kColorBlack;
};

// Which buttons and keys go with a mouse event.
struct IMouseMod {
  bool L = false, R = false, M = false;  // left, right, middle button
  bool S = false, C = false, A = false;  // shift, control, alt
};

enum class EDirection { Vertical, Horizontal };

// Mode 0 scales the whole editor.
enum class EUIResizerMode { Scale = 0 };

// A decoded image as the drawing back end holds it, at the resolution of the file it came from.
class APIBitmap {
 public:
  APIBitmap(cairo_surface_t* surface, int widthPixels, int heightPixels, int resolution);
  ~APIBitmap();
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  cairo_surface_t* Surface() const { return surface; }
  int WidthPixels() const { return widthPixels; }
  int HeightPixels() const { return heightPixels; }
  int Resolution() const { return resolution; }  // pixels per point of the file found

 private:
  cairo_surface_t* surface;
  int widthPixels;
  int heightPixels;
  int resolution;
};

// What FetchBitmap fills: sizes of the whole strip in points (pixels divided by the file's resolution,
// truncated), the frame count and direction, and the name. Empty (no frames) when nothing was found.
struct BitmapRef {
  std::shared_ptr<const APIBitmap> bitmap;
  int width = 0;
  int height = 0;
  int frames = 0;
  bool framesHorizontal = false;
  std::string name;

  bool IsValid() const { return bitmap != nullptr && frames > 0; }
  int FrameWidth() const { return framesHorizontal ? width / std::max(frames, 1) : width; }
  int FrameHeight() const { return framesHorizontal ? height : height / std::max(frames, 1); }
};

}  // namespace iplug::igraphics
