// Snapshots of the panel for a person to look at (written into the build tree, not kept): the defaults,
// and a press on the output knob with its bubble.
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
  ASSERT_EQ(host.gui->DrawToPNG("oversampling-bubble.png"), AAX_SUCCESS);
  host.driver.Release(x, y);
  EXPECT_EQ(PngSize("oversampling-bubble.png"), std::pair(259, 658));
}

}  // namespace
