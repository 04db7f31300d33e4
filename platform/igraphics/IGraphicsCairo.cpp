/*
 * Implements the cairo drawing calls that controls make from Draw. A context exists only while
 * RenderInto runs: it clears the target to black, scales it so points land on surface pixels, and
 * calls DrawControls, whose controls call back into the draw methods here. Outside it, every draw
 * method returns at once. Images arrive from stb_image as RGBA bytes and are stored premultiplied
 * in cairo surfaces that APIBitmap owns. Text is rasterised by the font at its size on screen and
 * painted through a coverage mask.
 */
#include "platform/igraphics/IGraphicsCairo.h"

#include <cairo.h>
#include <dlfcn.h>
#include <stb_image.h>

#include <cmath>
#include <numbers>

#include "platform/igraphics/Fonts.h"

namespace iplug::igraphics {

namespace {

// The drawing library (and the pixel library under it) set up process-wide tables when they load and
// never free them. Kept loaded for the process once a module brought them in, as a host process keeps its
// system's graphics libraries, so that unloading the module strands nothing.
const bool gDrawingLibraryPinned = [] {
  // dladdr names the shared object that holds cairo_version. RTLD_NOLOAD opens it only if it is
  // already loaded, and RTLD_NODELETE keeps it mapped after any later dlclose. The handle is kept
  // open.
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&cairo_version), &info) != 0 &&
         dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}();

// Each component is scaled from 0 .. 255 to cairo's 0 .. 1.
void SetSource(cairo_t* context, const IColor& color) {
  cairo_set_source_rgba(context, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
}

}  // namespace

APIBitmap::APIBitmap(cairo_surface_t* surface, int widthPixels, int heightPixels, int resolution)
    : surface(surface), widthPixels(widthPixels), heightPixels(heightPixels), resolution(resolution) {}

// Each APIBitmap owns one surface reference; copies of a BitmapRef share the APIBitmap, so the
// last holder releases the surface.
APIBitmap::~APIBitmap() {
  cairo_surface_destroy(surface);
}

std::shared_ptr<const APIBitmap> IGraphicsCairo::DecodeBitmap(std::span<const unsigned char> bytes,
                                                              int resolution) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for 4 channels whatever the file holds; `channels` only reports the
  // file's own count.
  unsigned char* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (rgba == nullptr) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Flush before writing the pixel memory directly; mark_dirty afterwards tells cairo that the
  // memory changed.
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Cairo holds premultiplied native-endian ARGB words.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgba + (size_t(y) * size_t(w) + size_t(x)) * 4;
      const uint32_t a = p[3];
      // Rounded premultiply: c 200 at a 128 gives (25600 + 127) / 255 = 100.
      const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      // Alpha goes in the top byte, then R, G and B, so one word per pixel matches
      // CAIRO_FORMAT_ARGB32.
      row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  stbi_image_free(rgba);
  return std::make_shared<const APIBitmap>(surface, w, h, resolution);
}

void IGraphicsCairo::RenderInto(cairo_surface_t* target) {
  // A surface cairo refused (too large, out of memory) draws nothing: drawing into its context in error
  // would strand what each drawing call makes.
  if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) return;
  // A context in error must still be destroyed; it is never left set, so the draw methods see
  // null.
  context = cairo_create(target);
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context);
    context = nullptr;
    return;
  }
  // An opaque black base, so every pixel of the target is defined before the controls draw.
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_paint(context);
  const double scale = PixelScale();
  // With draw scale 1.5 and screen scale 2, one point covers 3 surface pixels.
  cairo_scale(context, scale, scale);
  DrawControls();
  cairo_destroy(context);
  context = nullptr;
  cairo_surface_flush(target);
}

void IGraphicsCairo::DrawBitmap(const BitmapRef& bitmap, const IRECT& bounds, int frame) {
  if (context == nullptr || !bitmap.IsValid()) return;
  // Frames are numbered from 1. Frame 0 or less draws the first frame and frames beyond the count
  // draw the last; with 3 horizontal frames over 90 points, frame 2 takes source x 30.
  const int index = std::clamp(frame, 1, bitmap.frames) - 1;
  const double resolution = bitmap.bitmap->Resolution();
  const double sourceX = bitmap.framesHorizontal ? double(index * bitmap.FrameWidth()) : 0.0;
  const double sourceY = bitmap.framesHorizontal ? 0.0 : double(index * bitmap.FrameHeight());
  // The frame centred in the bounds.
  const double left = bounds.L + (bounds.W() - bitmap.FrameWidth()) / 2.0;
  const double top = bounds.T + (bounds.H() - bitmap.FrameHeight()) / 2.0;
  cairo_save(context);
  cairo_rectangle(context, left, top, bitmap.FrameWidth(), bitmap.FrameHeight());
  cairo_clip(context);
  // The translation puts the chosen frame's origin at (left, top), and the clip keeps the
  // neighbouring frames out.
  cairo_translate(context, left - sourceX, top - sourceY);
  // The image surface is in file pixels: at resolution 2, two pixels fill one point.
  cairo_scale(context, 1.0 / resolution, 1.0 / resolution);
  cairo_set_source_surface(context, bitmap.bitmap->Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
  cairo_paint(context);
  cairo_restore(context);
}

void IGraphicsCairo::FillRect(const IColor& color, const IRECT& bounds) {
  if (context == nullptr) return;
  SetSource(context, color);
  cairo_rectangle(context, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_fill(context);
}

void IGraphicsCairo::RoundRectPath(const IRECT& bounds, float radius) {
  constexpr double kQuarter = std::numbers::pi / 2.0;
  cairo_new_sub_path(context);
  // The four corner arcs run clockwise from the top right; close_path joins the last arc back to
  // the first with a straight edge.
  cairo_arc(context, bounds.R - radius, bounds.T + radius, radius, -kQuarter, 0);
  cairo_arc(context, bounds.R - radius, bounds.B - radius, radius, 0, kQuarter);
  cairo_arc(context, bounds.L + radius, bounds.B - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(context, bounds.L + radius, bounds.T + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(context);
}

void IGraphicsCairo::FillRoundRect(const IColor& color, const IRECT& bounds, float radius) {
  if (context == nullptr) return;
  SetSource(context, color);
  RoundRectPath(bounds, radius);
  cairo_fill(context);
}

void IGraphicsCairo::DrawRoundRect(const IColor& color, const IRECT& bounds, float radius, float thickness) {
  if (context == nullptr) return;
  SetSource(context, color);
  cairo_set_line_width(context, thickness);
  // The stroke is centred on the path, so insetting by half the thickness keeps the line inside
  // the bounds.
  const float inset = thickness / 2.f;
  RoundRectPath({bounds.L + inset, bounds.T + inset, bounds.R - inset, bounds.B - inset}, radius);
  cairo_stroke(context);
}

void IGraphicsCairo::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness) {
  if (context == nullptr) return;
  SetSource(context, color);
  cairo_set_line_width(context, thickness);
  // Round caps reach half the thickness past each end point.
  cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(context, x1, y1);
  cairo_line_to(context, x2, y2);
  cairo_stroke(context);
}

IRECT IGraphicsCairo::MeasureText(const TextStyle& style, const std::string& text) const {
  const auto font = FindFont(style.font);
  if (!font) return {};
  // A rectangle at the origin whose R and B carry the width and line height.
  return {0.f, 0.f, font->MeasureWidth(text, style.size), font->LineHeight(style.size)};
}

void IGraphicsCairo::DrawText(const TextStyle& style, const std::string& text, const IRECT& bounds) {
  const auto font = FindFont(style.font);
  if (context == nullptr || !font || text.empty()) return;
  // Rasterised at the pixel size on screen, placed on whole device pixels.
  const double scale = PixelScale();
  // Rasterising at the device size, rather than scaling a mask made in points, keeps the glyphs
  // sharp.
  const TextMask mask = font->Rasterise(text, float(style.size * scale));
  if (mask.width <= 0 || mask.height <= 0) return;
  const double lineHeight = font->LineHeight(float(style.size * scale));
  // Centring happens in device pixels: centre x 50 at scale 2 with a mask 40 wide gives x = 100 -
  // 20 = 80.
  double x = bounds.MW() * scale - mask.width / 2.0;
  double y = bounds.MH() * scale - lineHeight / 2.0;
  cairo_save(context);
  // The identity matrix lets the mask be placed in device pixels; cairo_restore brings back the
  // point scale.
  cairo_identity_matrix(context);
  x = std::round(x);
  y = std::round(y);

  cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height);
  cairo_surface_flush(coverage);
  unsigned char* data = cairo_image_surface_get_data(coverage);
  const int stride = cairo_image_surface_get_stride(coverage);
  // The rows are copied one at a time because the A8 surface's stride can exceed the mask width.
  for (int row = 0; row < mask.height; ++row)
    std::copy_n(mask.coverage.data() + size_t(row) * size_t(mask.width), mask.width,
                data + size_t(row) * size_t(stride));
  cairo_surface_mark_dirty(coverage);
  SetSource(context, style.color);
  // The colour source is painted wherever the mask covers, with the coverage values acting as
  // alpha.
  cairo_mask_surface(context, coverage, x, y);
  cairo_surface_destroy(coverage);
  cairo_restore(context);
}

}  // namespace iplug::igraphics
