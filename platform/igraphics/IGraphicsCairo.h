// The drawing back end: cairo in place of a vector library on a GPU context. Images are decoded by
// stb_image into cairo image surfaces; text is rasterised by the font registry and painted as a mask.
#pragma once

#include "platform/igraphics/IGraphics.h"

typedef struct _cairo cairo_t;

namespace iplug::igraphics {

class IGraphicsCairo : public IGraphics {
 public:
  using IGraphics::IGraphics;

  // User-interface thread, from a control's Draw: all in points.
  void DrawBitmap(const BitmapRef& bitmap, const IRECT& bounds, int frame) override;
  void FillRect(const IColor& color, const IRECT& bounds) override;
  void FillRoundRect(const IColor& color, const IRECT& bounds, float radius) override;
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float radius, float thickness) override;
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness) override;
  void DrawText(const TextStyle& style, const std::string& text, const IRECT& bounds) override;
  IRECT MeasureText(const TextStyle& style, const std::string& text) const override;

 protected:
  // User-interface thread: the whole editor into an image surface of the window's pixel size.
  void RenderInto(cairo_surface_t* target);
  // Pixels of the surface per point: draw scale times screen scale.
  float PixelScale() const { return GetDrawScale() * GetScreenScale(); }
  std::shared_ptr<const APIBitmap> DecodeBitmap(std::span<const unsigned char> bytes,
                                                int resolution) override;

 private:
  void RoundRectPath(const IRECT& bounds, float radius);

  cairo_t* context = nullptr;  // only while RenderInto runs
};

}  // namespace iplug::igraphics
