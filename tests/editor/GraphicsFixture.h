// A small editor of the graphics layer alone: a delegate of two parameters whose layout each test gives,
// and a scratch folder (the working directory while the fixture lives) of images the test draws.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/IGEditorDelegate.h"

// One pixel's channels in the order Pixel unpacks them from a cairo ARGB32 word. The defaulted
// equality lets EXPECT_EQ compare a drawn pixel with a colour constant channel by channel.
struct Argb {
  uint8_t a, r, g, b;
  bool operator==(const Argb&) const = default;
};

class TestDelegate final : public iplug::igraphics::IGEditorDelegate {
 public:
  // Two integer parameters for the tests to use: index 0 runs from 0 to 2 and index 1 from 0 to 1,
  // and both start at 0.
  TestDelegate() : IGEditorDelegate(2) {
    GetParam(0)->SetupInt("Steps", 0, 0, 2, "", 0, "");
    GetParam(1)->SetupInt("Toggle", 0, 0, 1, "", 0, "");
    // A test may replace this factory before Open, as the refused-surface test does with a wider
    // one; Graphics() relies on every factory making an IGraphicsWin.
    graphicsFactory = [this] { return new iplug::igraphics::IGraphicsWin(*this, 100, 100, 60, 1.f); };
    // Every run of the layout adds one to layouts before handing over to the test's layout, so the
    // count moves even when a test sets none. The resize test reads it to see whether a relayout
    // happened.
    layoutFunction = [this](iplug::igraphics::IGraphics* graphics) {
      ++layouts;
      if (layout) layout(*graphics);
    };
  }
  ~TestDelegate() override { CloseEditor(); }

  iplug::igraphics::IGraphicsWin& Graphics() const {
    // Valid only between Open and the editor's closing, since GetUI has no graphics object before
    // the editor is opened.
    return *static_cast<iplug::igraphics::IGraphicsWin*>(GetUI());
  }
  void Open(float screenScale = 1.f) {
    iplug::igraphics::PlatformParent offScreen{0, screenScale};
    // ASSERT_NE returns from Open alone, so a failed open marks the test failed but the caller's
    // next line still runs.
    ASSERT_NE(OpenEditor(&offScreen), nullptr);
  }
  // The pixel of the editor drawn now.
  Argb Pixel(int x, int y) const {
    // Each call draws the whole editor afresh, so a pixel read after a value change shows the new
    // state. Rows are found by the stride in bytes, which cairo may pad beyond four bytes per
    // pixel.
    cairo_surface_t* surface = Graphics().DrawToSurface();
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface));
    const uint32_t word = reinterpret_cast<const uint32_t*>(row)[x];
    // Cairo keeps an ARGB32 pixel as one native-endian 32-bit word with alpha in the top byte, so
    // unpacking by shifts is right on any byte order.
    return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
  }

  // Set before Open, since the layout runs while the editor opens and again on any relayout.
  std::function<void(iplug::igraphics::IGraphics&)> layout;
  int layouts = 0;
};

class ScratchFolder {
 public:
  // The working directory is recorded before it is changed, so the destructor can return to it.
  ScratchFolder() : previous(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavr-editor-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is handed the string's
    // writable buffer.
    folder = mkdtemp(pattern.data());
    std::filesystem::current_path(folder);
  }
  ~ScratchFolder() {
    // The directory is left before it is removed, so the process never stands in the folder it
    // deletes.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }

  // A strip of frames stacked top to bottom, each filled with its own opaque colour.
  void WriteStrip(const std::string& name, int widthPixels, int frameHeightPixels,
                  const std::vector<Argb>& frames) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPixels, frameHeightPixels * int(frames.size()));
    cairo_t* context = cairo_create(surface);
    for (size_t i = 0; i < frames.size(); ++i) {
      // cairo_set_source_rgb ignores the frame's alpha, so every frame is fully opaque.
      cairo_set_source_rgb(context, frames[i].r / 255.0, frames[i].g / 255.0, frames[i].b / 255.0);
      cairo_rectangle(context, 0, double(i) * frameHeightPixels, widthPixels, frameHeightPixels);
      cairo_fill(context);
    }
    cairo_destroy(context);
    // The file is written relative to the working directory, which is the scratch folder while it
    // lives; a failed write fails the test.
    ASSERT_EQ(cairo_surface_write_to_png(surface, name.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }

 private:
  std::filesystem::path previous;
  std::filesystem::path folder;
};

// Opaque colours in Argb's order (alpha, red, green, blue), compared against Pixel results.
inline constexpr Argb kRed{255, 255, 0, 0};
inline constexpr Argb kGreen{255, 0, 255, 0};
inline constexpr Argb kBlue{255, 0, 0, 255};
inline constexpr Argb kYellow{255, 255, 255, 0};
