// Snapshots of the panel for a person to look at (written into the build tree, not kept): the defaults,
// and a press on the word mark, whose bubble is checked where it is drawn.
#include <cairo.h>
#include <gtest/gtest.h>

#include "tests/editor/EditorHost.h"

namespace {

// The PNG's pixel size, or 0 × 0 when it cannot be read.
std::pair<int, int> PngSize(const char* path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path);
  const bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
  const std::pair<int, int> size =
      ok ? std::pair{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)}
         : std::pair{0, 0};
  cairo_surface_destroy(image);
  return size;
}

// A PNG's pixels, as cairo reads them (opaque panels: premultiplying changes nothing).
struct Picture {
  explicit Picture(const char* path) : image(cairo_image_surface_create_from_png(path)) {}
  ~Picture() { cairo_surface_destroy(image); }
  bool Ok() const { return cairo_surface_status(image) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(image); }
  int Height() const { return cairo_image_surface_get_height(image); }
  uint32_t At(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
  }
  cairo_surface_t* image;
};

TEST(EditorSnapshot, TheDefaultPanelDrawsToAPngOfTheEditorsPixelSize) {
  const struct {
    float screenScale;
    const char* path;
    std::pair<int, int> size;
  } cases[] = {
      {1.f, "default-panel.png", {259, 658}},
      {2.f, "default-panel@2x.png", {518, 1316}},
  };
  for (const auto& c : cases) {
    EditorHost host(c.screenScale);
    host.Open();
    ASSERT_EQ(host.gui->DrawToPNG(c.path), AAX_SUCCESS);
    EXPECT_EQ(PngSize(c.path), c.size) << c.path;
  }
}

TEST(EditorSnapshot, APressOnTheWordMarkDrawsItsBubbleAboveThePanel) {
  EditorHost host;
  host.Open();
  const auto [x, y] = host.Centre(kOversampling);
  host.driver.Press(x, y);
  ASSERT_TRUE(host.Bubble().IsShowing());
  const iplug::igraphics::IRECT bubble = host.Bubble().GetRECT();
  const iplug::igraphics::IRECT caller = host.Control(kOversampling).GetRECT();
  ASSERT_EQ(host.gui->DrawToPNG("oversampling-bubble.png"), AAX_SUCCESS);
  host.driver.Release(x, y);
  ASSERT_FALSE(host.Bubble().IsShowing());
  ASSERT_EQ(host.gui->DrawToPNG("oversampling-released.png"), AAX_SUCCESS);

  const Picture with("oversampling-bubble.png"), without("oversampling-released.png");
  ASSERT_TRUE(with.Ok() && without.Ok());
  EXPECT_EQ(std::pair(with.Width(), with.Height()), std::pair(259, 658));
  // The bubble's near-white fill stands at its left end, inside the frame and before the text.
  const uint32_t fill = with.At(int(bubble.L) + 3, int(bubble.MH()));
  for (int shift : {16, 8, 0}) EXPECT_GE((fill >> shift) & 0xffu, 215u) << std::hex << fill;
  // It changes the picture inside its rectangle only: elsewhere the two pictures differ at most where the
  // switch itself is drawn.
  int changedInside = 0, changedOutside = 0;
  for (int py = 0; py < with.Height(); ++py)
    for (int px = 0; px < with.Width(); ++px) {
      if (with.At(px, py) == without.At(px, py)) continue;
      const auto inside = [px, py](const iplug::igraphics::IRECT& r) {
        return px >= int(r.L) - 1 && px <= int(r.R) + 1 && py >= int(r.T) - 1 && py <= int(r.B) + 1;
      };
      if (inside(bubble))
        ++changedInside;
      else if (!inside(caller))
        ++changedOutside;
    }
  EXPECT_GT(changedInside, int(bubble.W() * bubble.H() / 2));
  EXPECT_EQ(changedOutside, 0);
}

}  // namespace
