// The module's embedded resources: the images as the editor fetches them (sizes, formats, frames and what
// the frames show) and the lookup by name and type.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/win/Resources.h"

namespace {

// In PNG terms, both palette formats have colour type 3 and differ only in whether a tRNS chunk is
// present; RGBA is colour type 6.
enum class Format { kPalette, kPaletteWithAlpha, kRgba };

struct ImageRow {
  const char* name;  // the resource's name
  const char* file;  // the committed file it is made from
  // These are pixel sizes of the whole strip, whose frames are stacked vertically.
  int width, height, frames;
  Format format;
  int frameWidth, frameHeight;  // points
};

// Worked values: LEVEL is 6552 / 21 = 312 pixels per frame, halved to 156 points; BG's width of
// 517 halves, truncated, to 258.
constexpr ImageRow kImages[] = {
    {"BG@2X.PNG", "BG@2x.png", 517, 1316, 1, Format::kPalette, 258, 658},
    {"LEVEL@2X.PNG", "LEVEL@2x.png", 312, 6552, 21, Format::kPaletteWithAlpha, 156, 156},
    {"OUT@2X.PNG", "OUT@2x.png", 116, 7076, 61, Format::kPaletteWithAlpha, 58, 58},
    {"HF@2X.PNG", "HF@2x.png", 116, 464, 4, Format::kPaletteWithAlpha, 58, 58},
    {"LF@2X.PNG", "LF@2x.png", 116, 348, 3, Format::kPaletteWithAlpha, 58, 58},
    {"GAIN@2X.PNG", "GAIN@2x.png", 116, 232, 2, Format::kPaletteWithAlpha, 58, 58},
    {"SWH@2X.PNG", "SWH@2x.png", 64, 128, 2, Format::kPaletteWithAlpha, 32, 32},
    {"SWV@2X.PNG", "SWV@2x.png", 60, 120, 2, Format::kPaletteWithAlpha, 30, 30},
    {"OVER@2X.PNG", "OVER@2x.png", 200, 48, 2, Format::kRgba, 100, 12},
};

// A name that is not found gives an empty span. Otherwise the data pointer comes from locking the
// loaded resource, and the length comes from SizeofResource.
std::span<const unsigned char> Lookup(HMODULE module, const char* name, const char* type) {
  const HRSRC resource = FindResourceA(module, name, type);
  if (resource == nullptr) return {};
  return {static_cast<const unsigned char*>(LockResource(LoadResource(module, resource))),
          SizeofResource(module, resource)};
}

std::span<const unsigned char> Resource(const char* name, const char* type = "PNG") {
  return Lookup(win::CurrentModuleHandle(), name, type);
}

// PNG chunk fields and the TrueType version are stored most significant byte first.
std::uint32_t BigEndian(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// What the chunks before the image data say.
struct PngHeader {
  bool valid = false;
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::uint32_t paletteEntries = 0;
  bool transparency = false;
};

PngHeader ReadHeader(std::span<const unsigned char> png) {
  constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngHeader header;
  // 33 bytes is the 8-byte signature plus a complete IHDR chunk: 4 length, 4 type, 13 data and 4
  // CRC bytes.
  if (png.size() < 33 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(&png[12], "IHDR", 4) != 0) {
    return header;
  }
  // IHDR holds width and height at offsets 16 and 20, then bit depth and colour type at 24 and 25.
  header = {true, BigEndian(&png[16]), BigEndian(&png[20]), png[24], png[25], 0, false};
  // Each chunk adds 12 fixed bytes (length, type, CRC) to its data length. The walk stops at the
  // first IDAT because PLTE and tRNS come before the image data.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(&png[at]);
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    if (type == "IDAT") break;
    // Each palette entry is 3 bytes.
    if (type == "PLTE") header.paletteEntries = length / 3;
    if (type == "tRNS") header.transparency = true;
    at += 12 + std::size_t(length);
  }
  return header;
}

// A missing file reads as an empty vector, which the test below asserts against before comparing.
std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedImages, EveryImageHasTheSizeFormatAndFramesTheEditorFetches) {
  for (const ImageRow& row : kImages) {
    SCOPED_TRACE(row.name);
    const PngHeader header = ReadHeader(Resource(row.name));
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.width, std::uint32_t(row.width));
    EXPECT_EQ(header.height, std::uint32_t(row.height));
    EXPECT_EQ(header.bitDepth, 8);
    const int colourType = row.format == Format::kRgba ? 6 : 3;
    EXPECT_EQ(header.colourType, colourType);
    if (colourType == 3) {
      EXPECT_GE(header.paletteEntries, 1u);
      // An 8-bit palette can hold 1 to 256 entries.
      EXPECT_LE(header.paletteEntries, 256u);
    }
    EXPECT_EQ(header.transparency, row.format == Format::kPaletteWithAlpha);
    EXPECT_EQ(row.height % row.frames, 0) << "frames of unequal height";
    // The editor sizes a control by the strip in points, truncated, divided among the frames.
    EXPECT_EQ(row.width / 2, row.frameWidth);
    EXPECT_EQ(row.height / 2 / row.frames, row.frameHeight);
  }
}

TEST(EmbeddedImages, EveryImageHoldsTheCommittedFileByteForByte) {
  for (const ImageRow& row : kImages) {
    SCOPED_TRACE(row.name);
    const std::span<const unsigned char> embedded = Resource(row.name);
    const std::vector<unsigned char> committed = ReadFile(std::filesystem::path(KAVR_RESOURCE_DIR) / row.file);
    ASSERT_FALSE(committed.empty());
    // The four-iterator form of std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin(), committed.end()));
  }
}

// ---------------------------------------------------------------------------------------------------------
// What the frames show, judged from their pixels.

struct Rgba {
  std::uint8_t r, g, b, a;
  // Integer per-mille weights of the red, green and blue channels, giving 0 to 255.
  int Luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

// An image strip decoded to RGBA.
struct Strip {
  int width = 0, frameHeight = 0;
  std::vector<Rgba> pixels;

  // Width and frameHeight stay 0 unless the whole decode succeeds.
  Strip(const char* name, int frames) {
    const std::span<const unsigned char> png = Resource(name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
    // Asking for RGBA expands palette images, including their tRNS alpha, into four channels.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(std::size_t(image.width) * image.height);
    // A row stride of 0 lets libpng derive the stride from the width.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
    width = int(image.width);
    frameHeight = int(image.height) / frames;
  }

  // The centroid, relative to the frame's centre in pixels, of the pixels of frame `frame` (from 1) that
  // pass `keep`; {0, 0} when none does.
  template <class Keep>
  std::pair<double, double> Centroid(int frame, Keep keep) const {
    double x = 0, y = 0, n = 0;
    for (int row = 0; row < frameHeight; ++row) {
      for (int column = 0; column < width; ++column) {
        if (!keep(pixels[std::size_t((frame - 1) * frameHeight + row) * width + column])) continue;
        // The 0.5 places each pixel at its centre, so a symmetric frame averages to exactly 0.
        x += column + 0.5 - width / 2.0;
        y += row + 0.5 - frameHeight / 2.0;
        n += 1;
      }
    }
    return n == 0 ? std::pair{0.0, 0.0} : std::pair{x / n, y / n};
  }

  // Where the white pointer line of a knob points, in degrees clockwise from straight up.
  double PointerAngle(int frame) const {
    const auto [x, y] = Centroid(frame, [](Rgba p) { return p.a > 200 && std::min({p.r, p.g, p.b}) > 200; });
    // The y offset grows downward, so it is negated to point up. Then atan2(x, up) is measured
    // clockwise from up: right gives 90, left gives -90, and 7 o'clock gives about -150.
    return std::atan2(x, -y) * 180 / std::numbers::pi;
  }
};

struct KnobRow {
  const char* name;
  int frames;
};

constexpr KnobRow kKnobs[] = {{"LEVEL@2X.PNG", 21}, {"OUT@2X.PNG", 61}, {"HF@2X.PNG", 4},
                              {"LF@2X.PNG", 3},     {"GAIN@2X.PNG", 2}};

// Angles run from -180 to 180, so a sweep from 7 to 5 o'clock over the top increases strictly
// without wrapping.
TEST(KnobImages, EveryKnobTurnsClockwiseFromFrameToFrame) {
  for (const KnobRow& row : kKnobs) {
    SCOPED_TRACE(row.name);
    const Strip strip(row.name, row.frames);
    ASSERT_FALSE(strip.pixels.empty());
    for (int frame = 2; frame <= row.frames; ++frame) {
      EXPECT_GT(strip.PointerAngle(frame), strip.PointerAngle(frame - 1)) << "frame " << frame;
    }
  }
}

// Clock positions as angles: 7 o'clock is -150 degrees, 5 o'clock +150, straight up 0.
struct PointerRow {
  const char* name;
  int frames, frame;
  double lowest, highest;  // degrees
  const char* meaning;
};

// The HF and LF rows with -90 to 90 only require the pointer to be in the upper half.
constexpr PointerRow kPointers[] = {
    {"LEVEL@2X.PNG", 21, 1, -165, -135, "about 7 o'clock"},
    {"LEVEL@2X.PNG", 21, 21, 135, 165, "about 5 o'clock"},
    {"OUT@2X.PNG", 61, 1, -165, -135, "about 7 o'clock"},
    {"OUT@2X.PNG", 61, 31, -2, 2, "straight up (0 dB)"},
    {"OUT@2X.PNG", 61, 61, 135, 165, "about 5 o'clock"},
    {"HF@2X.PNG", 4, 1, -90, 90, "-6, above"},
    {"HF@2X.PNG", 4, 2, -90, 90, "0, above"},
    {"HF@2X.PNG", 4, 3, -90, 90, "+3, above"},
    {"HF@2X.PNG", 4, 4, 60, 120, "+6, to the right"},
    {"LF@2X.PNG", 3, 1, -90, 90, "-6, above"},
    {"LF@2X.PNG", 3, 2, -90, 90, "0, above"},
    {"LF@2X.PNG", 3, 3, -90, 90, "+6, above"},
    {"GAIN@2X.PNG", 2, 1, -90, 0, "LOW, upper left"},
    {"GAIN@2X.PNG", 2, 2, 0, 90, "HI, upper right"},
};

TEST(KnobImages, PointersPointWhereThePanelsLegendsAre) {
  for (const PointerRow& row : kPointers) {
    SCOPED_TRACE(std::string(row.name) + " frame " + std::to_string(row.frame) + ": " + row.meaning);
    const double angle = Strip(row.name, row.frames).PointerAngle(row.frame);
    EXPECT_GE(angle, row.lowest);
    EXPECT_LE(angle, row.highest);
  }
}

// The dark handle leans toward the legend of the value its frame stands for.
struct HandleRow {
  const char* name;
  int frame;
  double towardX, towardY;  // unit direction, y downward
  const char* meaning;
};

constexpr HandleRow kHandles[] = {
    {"SWH@2X.PNG", 1, -1, 0, "left: OFF"},
    {"SWH@2X.PNG", 2, 1, 0, "right: ON"},
    {"SWV@2X.PNG", 1, 0, 1, "down: LINE, PAD, 0 degrees"},
    {"SWV@2X.PNG", 2, 0, -1, "up: MIC, -20, 180 degrees"},
};

TEST(SelectorImages, TheHandleIsThrownTowardTheLegendOfItsValue) {
  for (const HandleRow& row : kHandles) {
    SCOPED_TRACE(std::string(row.name) + " frame " + std::to_string(row.frame) + ": " + row.meaning);
    // Opaque dark pixels with luma under 60 are taken as the handle.
    const auto [x, y] = Strip(row.name, 2).Centroid(row.frame, [](Rgba p) { return p.a > 200 && p.Luma() < 60; });
    // The dot product projects the handle's centroid onto the legend direction, so it must lie
    // more than 2 pixels off centre toward that legend.
    EXPECT_GT(x * row.towardX + y * row.towardY, 2.0);
  }
}

TEST(WordMarkImage, IsGreyWhileOversamplingIsOffAndRedWhileItIsOn) {
  const Strip strip("OVER@2X.PNG", 2);
  ASSERT_FALSE(strip.pixels.empty());
  double mean[2][3] = {};
  for (int frame = 0; frame < 2; ++frame) {
    double n = 0;
    // The frames are contiguous blocks of frameHeight rows, so each frame is one index range.
    for (int i = frame * strip.frameHeight * strip.width; i < (frame + 1) * strip.frameHeight * strip.width; ++i) {
      const Rgba p = strip.pixels[i];
      if (p.a < 200) continue;
      mean[frame][0] += p.r;
      mean[frame][1] += p.g;
      mean[frame][2] += p.b;
      n += 1;
    }
    // Near-transparent pixels are skipped, so a frame with no opaque pixel would leave the means
    // undefined.
    ASSERT_GT(n, 0) << "frame " << frame + 1 << " is empty";
    for (double& channel : mean[frame]) channel /= n;
  }
  // Grey means the three channel means lie within 16 of each other; red means the red mean is more
  // than twice both others.
  EXPECT_NEAR(mean[0][0], mean[0][1], 16);
  EXPECT_NEAR(mean[0][1], mean[0][2], 16);
  EXPECT_GT(mean[1][0], 2 * mean[1][1]);
  EXPECT_GT(mean[1][0], 2 * mean[1][2]);
}

// ---------------------------------------------------------------------------------------------------------
// The lookup.

constexpr const char* kFontName = "ROBOTO-REGULAR.TTF";

std::string Lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(ResourceLookup, FindsEveryResourceByNameAndTypeInAnyCase) {
  struct Spelling {
    std::string name;
    const char* type;
  };
  // Each name is tried upper-case, lower-case and in the file's mixed case, each with a
  // differently cased type.
  std::vector<Spelling> spellings{{kFontName, "TTF"}, {"roboto-regular.ttf", "ttf"}, {"Roboto-Regular.ttf", "Ttf"}};
  for (const ImageRow& row : kImages) {
    spellings.push_back({row.name, "PNG"});
    spellings.push_back({Lower(row.name), "png"});
    spellings.push_back({row.file, "Png"});
  }
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name + " / " + spelling.type);
    const std::span<const unsigned char> bytes = Resource(spelling.name.c_str(), spelling.type);
    EXPECT_NE(bytes.data(), nullptr);
    EXPECT_GT(bytes.size(), 0u);
  }
}

TEST(ResourceLookup, TheFontIsATrueTypeFace) {
  const std::span<const unsigned char> font = Resource(kFontName, "TTF");
  ASSERT_GE(font.size(), 12u);
  const std::uint32_t version = BigEndian(font.data());
  // A TrueType face begins with version 0x00010000 or with the tag true.
  EXPECT_TRUE(version == 0x00010000u || version == BigEndian(reinterpret_cast<const unsigned char*>("true")));
}

// Returns the base address of the module holding libpng, a loaded module other than this one.
HMODULE ForeignModule() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&png_image_begin_read_from_memory), &info);
  return info.dli_fbase;
}

TEST(ResourceLookup, FindsNothingForAWrongNameTypeOrModule) {
  struct Miss {
    HMODULE module;
    const char* name;
    const char* type;
    const char* why;
  };
  const HMODULE self = win::CurrentModuleHandle();
  // Matching uses the whole name and the whole type. There is no fallback to another scale. A null
  // module finds nothing rather than standing for a default module.
  const Miss misses[] = {
      {self, "BG@2X.PNG", "TTF", "an image asked for as a font"},
      {self, kFontName, "PNG", "the font asked for as an image"},
      {self, "BG.PNG", "PNG", "an image at scale 1, which the module does not hold"},
      {self, "BG@3X.PNG", "PNG", "an image at scale 3, which the module does not hold"},
      {self, "BG@2X", "PNG", "a name's beginning only"},
      {self, "BG@2X.PNG.BAK", "PNG", "a longer name"},
      {self, "", "PNG", "an empty name"},
      {self, "BG@2X.PNG", "", "an empty type"},
      {self, nullptr, "PNG", "no name"},
      {self, "BG@2X.PNG", nullptr, "no type"},
      {nullptr, "BG@2X.PNG", "PNG", "no module"},
      {ForeignModule(), "BG@2X.PNG", "PNG", "another module"},
  };
  for (const Miss& miss : misses) {
    SCOPED_TRACE(miss.why);
    EXPECT_EQ(FindResourceA(miss.module, miss.name, miss.type), nullptr);
  }
}

TEST(ResourceLookup, AFoundResourceCannotBeLoadedThroughAnotherModule) {
  const HRSRC resource = FindResourceA(win::CurrentModuleHandle(), "BG@2X.PNG", "PNG");
  ASSERT_NE(resource, nullptr);
  // A handle found through this module is refused when paired with a null module or another
  // module.
  for (const HMODULE module : {HMODULE(nullptr), ForeignModule()}) {
    EXPECT_EQ(LoadResource(module, resource), nullptr);
    EXPECT_EQ(SizeofResource(module, resource), 0u);
  }
}

}  // namespace
