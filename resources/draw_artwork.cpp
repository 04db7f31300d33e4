// Draws the editor's artwork and writes it as the PNG files that the module embeds:
//   kavr_draw_artwork OUTPUT_DIR
// Everything is drawn in points of the unscaled editor at two pixels per point. Palette images go through a
// median-cut quantiser of our own over premultiplied RGBA, so anti-aliased edges keep their alpha.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kPixelsPerPoint = 2.0;
constexpr char kFontFolder[] = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";

// ---------------------------------------------------------------------------------------------------------
// Layout: the controls' rectangles in points, as the editor places them, and where their pointers stop.

struct Rect {
  double left, top, right, bottom;
  constexpr double CentreX() const { return (left + right) / 2; }
  constexpr double CentreY() const { return (top + bottom) / 2; }
  constexpr double Width() const { return right - left; }
  constexpr double Height() const { return bottom - top; }
};

constexpr Rect kLevelRect{51, 380, 207, 536};
constexpr Rect kOutputRect{100, 563, 158, 621};
constexpr Rect kHighRect{139, 169, 197, 227};
constexpr Rect kLowRect{60, 169, 118, 227};
constexpr Rect kBypassRect{112, 15, 144, 47};
constexpr Rect kPhaseRect{156, 297, 186, 327};
constexpr Rect kPadRect{114, 297, 144, 327};
constexpr Rect kCurveRect{72, 297, 102, 327};
constexpr Rect kGainRect{98, 82, 156, 140};
constexpr Rect kOverRect{80, 247, 180, 259};

constexpr double kPanelWidth = 258.5;  // 517 pixels; the editor shows 258 points of it
constexpr double kPanelHeight = 658;

// Pointer angles in degrees, clockwise from straight up. The continuous knobs sweep from 7 o'clock to
// 5 o'clock; the stepped ones stop at their legends.
constexpr double kSweepStart = -150;
constexpr double kSweepEnd = 150;
constexpr double kLowAngles[] = {-45, 0, 45};
constexpr double kHighAngles[] = {-45, 0, 45, 90};
constexpr double kGainAngles[] = {-45, 45};

double SweepAngle(int frame, int frames) { return kSweepStart + (kSweepEnd - kSweepStart) * frame / (frames - 1); }

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The point at a given angle (as above) and distance from a centre.
struct Point {
  double x, y;
};
Point Polar(double cx, double cy, double angle, double radius) {
  return {cx + radius * std::sin(Radians(angle)), cy - radius * std::cos(Radians(angle))};
}

// ---------------------------------------------------------------------------------------------------------
// Colours and small drawing helpers.

struct Colour {
  double r, g, b, a = 1;
};

constexpr Colour Hex(unsigned rgb, double a = 1) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

constexpr Colour kPlateTop = Hex(0x2e2f33);
constexpr Colour kPlateBottom = Hex(0x222326);
constexpr Colour kLegend = Hex(0xece6d6);
constexpr Colour kLegendDim = Hex(0x9c9a94);
constexpr Colour kPointer = Hex(0xf4f1e8);
constexpr Colour kMarkOff = Hex(0x76777b);
constexpr Colour kMarkOn = Hex(0xe8392b);

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void AddStop(cairo_pattern_t* pattern, double offset, Colour c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

// Fills the current path with a vertical gradient between two colours over [top, bottom].
void FillVertical(cairo_t* cr, double top, double bottom, Colour upper, Colour lower) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, top, 0, bottom);
  AddStop(pattern, 0, upper);
  AddStop(pattern, 1, lower);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

// A soft round shadow: a radial fade from `alpha` at `inner` to nothing at `outer`.
void SoftShadow(cairo_t* cr, double cx, double cy, double inner, double outer, double alpha) {
  cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, inner, cx, cy, outer);
  AddStop(pattern, 0, {0, 0, 0, alpha});
  AddStop(pattern, 0.45, {0, 0, 0, alpha * 0.45});
  AddStop(pattern, 1, {0, 0, 0, 0});
  cairo_set_source(cr, pattern);
  cairo_arc(cr, cx, cy, outer, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void Circle(cairo_t* cr, double cx, double cy, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
}

// ---------------------------------------------------------------------------------------------------------
// Type: Roboto faces loaded from their files, and text set with letter spacing.

struct Typefaces {
  cairo_font_face_t* regular;
  cairo_font_face_t* medium;
  cairo_font_face_t* bold;
  cairo_font_face_t* black;
};

class FontLoader {
 public:
  FontLoader() { FT_Init_FreeType(&library_); }
  ~FontLoader() {
    for (cairo_font_face_t* face : faces_) cairo_font_face_destroy(face);
    cairo_debug_reset_static_data();
    FT_Done_FreeType(library_);
  }
  FontLoader(const FontLoader&) = delete;
  FontLoader& operator=(const FontLoader&) = delete;

  // Null when the file cannot be read.
  cairo_font_face_t* Load(const std::string& file) {
    FT_Face face = nullptr;
    if (FT_New_Face(library_, (std::string(kFontFolder) + file).c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(cairoFace, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    faces_.push_back(cairoFace);
    return cairoFace;
  }

 private:
  FT_Library library_ = nullptr;
  std::vector<cairo_font_face_t*> faces_;
};

struct TextStyle {
  cairo_font_face_t* face;
  double size;      // points
  double tracking;  // extra space after each character, points
  Colour colour;
};

constexpr double kCapHeight = 1456.0 / 2048.0;  // Roboto's capital height per em

// Splits UTF-8 text into its characters.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

void SelectFont(cairo_t* cr, const TextStyle& style) {
  cairo_set_font_face(cr, style.face);
  cairo_set_font_size(cr, style.size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double Advance(cairo_t* cr, std::string_view character) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, std::string(character).c_str(), &extents);
  return extents.x_advance;
}

double TextWidth(cairo_t* cr, const TextStyle& style, std::string_view text) {
  SelectFont(cr, style);
  const std::vector<std::string_view> characters = Characters(text);
  double width = 0;
  for (std::string_view character : characters) width += Advance(cr, character);
  return width + style.tracking * (characters.size() - 1);
}

// Adds the outlines of one line of text to the path: its left edge at `left`, its capitals centred
// vertically on `cy`.
void TextPath(cairo_t* cr, const TextStyle& style, std::string_view text, double left, double cy) {
  SelectFont(cr, style);
  double pen = left;
  for (std::string_view character : Characters(text)) {
    cairo_move_to(cr, pen, cy + style.size * kCapHeight / 2);
    cairo_text_path(cr, std::string(character).c_str());
    pen += Advance(cr, character) + style.tracking;
  }
}

enum class Align { kLeft, kCentre, kRight };

// Sets one line of text; `x` is its left edge, centre or right edge as aligned.
void Text(cairo_t* cr, const TextStyle& style, std::string_view text, double x, double cy,
          Align align = Align::kCentre) {
  const double width = TextWidth(cr, style, text);
  TextPath(cr, style, text, align == Align::kLeft ? x : align == Align::kCentre ? x - width / 2 : x - width, cy);
  SetColour(cr, style.colour);
  cairo_fill(cr);
}

// ---------------------------------------------------------------------------------------------------------
// The fluted black knob, in two sizes. Light comes from above and a little to the left; the flutes and the
// pointer turn with the knob, the light and the shadow do not.

struct KnobShape {
  double skirt;        // radius of the fluted skirt's rim
  double cap;          // radius of the flat top
  int flutes;          // ridges around the skirt
  double fluteDepth;   // how far the grooves cut into the rim
  double pointer;      // width of the pointer line
  double shadow;       // reach of the shadow beyond the rim
};

constexpr KnobShape kLargeKnob{51, 36.5, 40, 1.5, 2.6, 8};
constexpr KnobShape kSmallKnob{19, 13.5, 24, 0.9, 1.7, 4.5};
constexpr double kLightAngle = -35;

void DrawKnob(cairo_t* cr, double cx, double cy, const KnobShape& k, double angle) {
  SoftShadow(cr, cx + 0.6, cy + k.skirt * 0.08, k.skirt * 0.86, k.skirt + k.shadow, 0.62);

  // The skirt's rim, scalloped by the flutes.
  const double turn = Radians(angle);
  const int steps = k.flutes * 24;
  cairo_new_path(cr);
  for (int i = 0; i <= steps; ++i) {
    const double t = 2 * std::numbers::pi * i / steps;
    const double r = k.skirt - k.fluteDepth * 0.5 * (1 - std::cos(k.flutes * (t - turn)));
    cairo_line_to(cr, cx + r * std::sin(t), cy - r * std::cos(t));
  }
  cairo_close_path(cr);
  FillVertical(cr, cy - k.skirt, cy + k.skirt, Hex(0x3b3c40), Hex(0x0b0b0c));

  // Ridges catch the light on the side that faces it, grooves stay dark.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < k.flutes; ++i) {
    const double ridge = angle + 360.0 * i / k.flutes;
    const double facing = 0.5 + 0.5 * std::cos(Radians(ridge - kLightAngle));
    const Point inner = Polar(cx, cy, ridge, k.cap + 0.8);
    const Point outer = Polar(cx, cy, ridge, k.skirt - k.fluteDepth * 0.3);
    cairo_move_to(cr, inner.x, inner.y);
    cairo_line_to(cr, outer.x, outer.y);
    SetColour(cr, {1, 1, 1, 0.05 + 0.22 * facing * facing});
    cairo_set_line_width(cr, k.skirt * 0.035);
    cairo_stroke(cr);
    const Point grooveInner = Polar(cx, cy, ridge + 180.0 / k.flutes, k.cap + 0.8);
    const Point grooveOuter = Polar(cx, cy, ridge + 180.0 / k.flutes, k.skirt - k.fluteDepth);
    cairo_move_to(cr, grooveInner.x, grooveInner.y);
    cairo_line_to(cr, grooveOuter.x, grooveOuter.y);
    SetColour(cr, {0, 0, 0, 0.45});
    cairo_set_line_width(cr, k.skirt * 0.045);
    cairo_stroke(cr);
  }

  // A bevel between skirt and top: light above, dark below.
  Circle(cr, cx, cy, k.cap + k.skirt * 0.05);
  FillVertical(cr, cy - k.cap, cy + k.cap, Hex(0x55565b), Hex(0x050505));

  // The flat top, with a faint sheen toward the light.
  Circle(cr, cx, cy, k.cap);
  FillVertical(cr, cy - k.cap, cy + k.cap, Hex(0x242528), Hex(0x141416));
  const Point sheen = Polar(cx, cy, kLightAngle, k.cap * 0.45);
  cairo_pattern_t* glow = cairo_pattern_create_radial(sheen.x, sheen.y, 0, sheen.x, sheen.y, k.cap * 1.1);
  AddStop(glow, 0, {1, 1, 1, 0.09});
  AddStop(glow, 1, {1, 1, 1, 0});
  Circle(cr, cx, cy, k.cap);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  // The pointer line, painted from near the centre across the skirt.
  const Point from = Polar(cx, cy, angle, k.cap * 0.32);
  const Point to = Polar(cx, cy, angle, k.skirt - k.fluteDepth - k.pointer * 0.4);
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  cairo_set_line_width(cr, k.pointer);
  SetColour(cr, kPointer);
  cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------------------
// The two-position selector: a dark bat handle in a chrome bezel, thrown toward `angle`.

void DrawSelector(cairo_t* cr, double cx, double cy, double bezel, double angle) {
  SoftShadow(cr, cx + 0.3, cy + 1.2, bezel * 0.8, bezel + 2.6, 0.6);

  Circle(cr, cx, cy, bezel);
  FillVertical(cr, cy - bezel, cy + bezel, Hex(0xe2e2e0), Hex(0x6c6d70));
  Circle(cr, cx, cy, bezel - 0.35);
  cairo_set_line_width(cr, 0.7);
  SetColour(cr, Hex(0x4e4f52));
  cairo_stroke(cr);
  Circle(cr, cx, cy, bezel * 0.8);
  FillVertical(cr, cy - bezel, cy + bezel, Hex(0x7d7e82), Hex(0xd6d6d4));

  // The well the handle rises from.
  const double well = bezel * 0.56;
  Circle(cr, cx, cy, well);
  FillVertical(cr, cy - well, cy + well, Hex(0x060606), Hex(0x2a2b2e));

  // The handle, a tapering bat with a rounded tip, and the shadow it throws down the bezel.
  const double length = bezel * 0.98;
  const double base = bezel * 0.2;
  const double tip = bezel * 0.3;
  const auto handlePath = [&](double dx, double dy) {
    const Point end = Polar(cx + dx, cy + dy, angle, length);
    const Point b1 = Polar(cx + dx, cy + dy, angle - 90, base);
    const Point b2 = Polar(cx + dx, cy + dy, angle + 90, base);
    const Point t2 = Polar(end.x, end.y, angle + 90, tip);
    cairo_new_path(cr);
    cairo_move_to(cr, b1.x, b1.y);
    cairo_line_to(cr, b2.x, b2.y);
    cairo_line_to(cr, t2.x, t2.y);
    // Cairo counts angles from the x axis, so the tip's sides lie at `angle` and `angle` - 180 there.
    cairo_arc_negative(cr, end.x, end.y, tip, Radians(angle), Radians(angle - 180));
    cairo_close_path(cr);
  };
  handlePath(0.5, 1.4);
  SetColour(cr, {0, 0, 0, 0.35});
  cairo_fill(cr);
  handlePath(0, 0);
  const Point end = Polar(cx, cy, angle, length);
  cairo_pattern_t* body = cairo_pattern_create_linear(cx, cy, end.x, end.y);
  AddStop(body, 0, Hex(0x0c0c0d));
  AddStop(body, 1, Hex(0x2c2d30));
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  cairo_set_line_width(cr, 0.5);
  SetColour(cr, Hex(0x000000, 0.8));
  cairo_stroke(cr);

  // A glint on the tip.
  const Point glint = Polar(end.x, end.y, kLightAngle, tip * 0.35);
  cairo_pattern_t* shine = cairo_pattern_create_radial(glint.x, glint.y, 0, glint.x, glint.y, tip * 0.9);
  AddStop(shine, 0, {1, 1, 1, 0.22});
  AddStop(shine, 1, {1, 1, 1, 0});
  Circle(cr, end.x, end.y, tip);
  cairo_set_source(cr, shine);
  cairo_fill(cr);
  cairo_pattern_destroy(shine);
}

// ---------------------------------------------------------------------------------------------------------
// The images' frames. Each function draws one frame in points, its origin at the frame's top-left corner.

void DrawLevelFrame(cairo_t* cr, int frame, const Typefaces&) {
  DrawKnob(cr, kLevelRect.Width() / 2, kLevelRect.Height() / 2, kLargeKnob, SweepAngle(frame, 21));
}

void DrawSmallKnob(cairo_t* cr, double angle) {
  DrawKnob(cr, kOutputRect.Width() / 2, kOutputRect.Height() / 2, kSmallKnob, angle);
}

void DrawOutputFrame(cairo_t* cr, int frame, const Typefaces&) { DrawSmallKnob(cr, SweepAngle(frame, 61)); }
void DrawHighFrame(cairo_t* cr, int frame, const Typefaces&) { DrawSmallKnob(cr, kHighAngles[frame]); }
void DrawLowFrame(cairo_t* cr, int frame, const Typefaces&) { DrawSmallKnob(cr, kLowAngles[frame]); }
void DrawGainFrame(cairo_t* cr, int frame, const Typefaces&) { DrawSmallKnob(cr, kGainAngles[frame]); }

// Value 0 throws the bypass selector left and the small ones down.
void DrawHorizontalSelectorFrame(cairo_t* cr, int frame, const Typefaces&) {
  DrawSelector(cr, kBypassRect.Width() / 2, kBypassRect.Height() / 2, 11.5, frame == 0 ? -90 : 90);
}

void DrawVerticalSelectorFrame(cairo_t* cr, int frame, const Typefaces&) {
  DrawSelector(cr, kPadRect.Width() / 2, kPadRect.Height() / 2, 10.8, frame == 0 ? 180 : 0);
}

// The maker's word mark between two rules: grey while oversampling is off, lit red while it is on.
void DrawWordMarkFrame(cairo_t* cr, int frame, const Typefaces& faces) {
  const bool lit = frame == 1;
  const TextStyle style{faces.black, 9.6, 2.3, lit ? kMarkOn : kMarkOff};
  const double cx = kOverRect.Width() / 2;
  const double cy = kOverRect.Height() / 2;
  const std::string_view mark = "KELVARO";
  const double half = TextWidth(cr, style, mark) / 2;
  if (lit) {
    // The glow: the same letters, widened and faint, under the sharp ones.
    for (const double spread : {2.4, 1.4}) {
      TextPath(cr, style, mark, cx - half, cy);
      cairo_set_line_width(cr, spread);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      SetColour(cr, {kMarkOn.r, kMarkOn.g, kMarkOn.b, 0.16});
      cairo_stroke(cr);
    }
  }
  Text(cr, style, mark, cx - half, cy, Align::kLeft);
  const double gap = 5;
  const double rule = cx - half - gap - 4;
  cairo_set_line_width(cr, 1);
  SetColour(cr, style.colour);
  cairo_move_to(cr, 4, cy);
  cairo_line_to(cr, 4 + rule, cy);
  cairo_move_to(cr, cx + half + gap, cy);
  cairo_line_to(cr, cx + half + gap + rule, cy);
  cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------------------
// The panel.

// A legend or a dot around a knob, at a pointer angle.
struct Mark {
  double angle;
  const char* text;  // null for a dot
};

constexpr Mark kOutputMarks[] = {{-150, "∞"}, {-100, nullptr}, {-50, nullptr}, {0, "0"},
                                 {50, nullptr}, {100, nullptr},  {150, "+12"}};
constexpr Mark kLowMarks[] = {{kLowAngles[0], "−6"}, {kLowAngles[1], "0"}, {kLowAngles[2], "+6"}};
constexpr Mark kHighMarks[] = {
    {kHighAngles[0], "−6"}, {kHighAngles[1], "0"}, {kHighAngles[2], "+3"}, {kHighAngles[3], "+6"}};
constexpr Mark kGainMarks[] = {{kGainAngles[0], "LOW"}, {kGainAngles[1], "HI"}};

// Legends above and below each small selector: value 1 up, value 0 down.
struct SelectorLegend {
  Rect rect;
  const char* up;
  const char* down;
};
constexpr SelectorLegend kSelectorLegends[] = {
    {kCurveRect, "MIC", "LINE"}, {kPadRect, "−20", "PAD"}, {kPhaseRect, "180°", "0°"}};

// A knob's name under or over it.
struct KnobName {
  const char* text;
  double cx, cy;
};
constexpr KnobName kKnobNames[] = {
    {"GAIN", kGainRect.CentreX(), kGainRect.CentreY() + 36},
    {"L.F.", kLowRect.CentreX(), kLowRect.CentreY() + 35},
    {"H.F.", kHighRect.CentreX(), kHighRect.CentreY() + 35},
    {"LEVEL", kLevelRect.CentreX(), kLevelRect.top - 6},
    {"OUTPUT", kOutputRect.CentreX(), kOutputRect.bottom + 17},
};

struct PanelStyles {
  TextStyle legend;
  TextStyle name;
  TextStyle scale;
  TextStyle title;
  TextStyle subtitle;
};

void DrawMarks(cairo_t* cr, const PanelStyles& styles, const Rect& knob, std::span<const Mark> marks,
               double textRadius, double dotRadius) {
  for (const Mark& mark : marks) {
    if (mark.text != nullptr) {
      const Point at = Polar(knob.CentreX(), knob.CentreY(), mark.angle, textRadius);
      Text(cr, styles.legend, mark.text, at.x, at.y);
    } else {
      const Point at = Polar(knob.CentreX(), knob.CentreY(), mark.angle, dotRadius);
      Circle(cr, at.x, at.y, 1.05);
      SetColour(cr, kLegend);
      cairo_fill(cr);
    }
  }
}

// The level scale: 21 marks, the numbers 0 to 10 alternating with dots.
void DrawLevelScale(cairo_t* cr, const PanelStyles& styles) {
  for (int mark = 0; mark < 21; ++mark) {
    const double angle = SweepAngle(mark, 21);
    if (mark % 2 == 0) {
      const Point at = Polar(kLevelRect.CentreX(), kLevelRect.CentreY(), angle, 65);
      Text(cr, styles.scale, std::to_string(mark / 2), at.x, at.y);
    } else {
      const Point at = Polar(kLevelRect.CentreX(), kLevelRect.CentreY(), angle, 64);
      Circle(cr, at.x, at.y, 1.2);
      SetColour(cr, kLegend);
      cairo_fill(cr);
    }
  }
}

void DrawScrew(cairo_t* cr, double cx, double cy, double slotAngle) {
  SoftShadow(cr, cx + 0.3, cy + 0.8, 3.2, 6, 0.55);
  Circle(cr, cx, cy, 4.2);
  FillVertical(cr, cy - 4.2, cy + 4.2, Hex(0xc4c5c6), Hex(0x55565a));
  Circle(cr, cx, cy, 3.5);
  FillVertical(cr, cy - 3.5, cy + 3.5, Hex(0x8d8e91), Hex(0xb9babb));
  const Point a = Polar(cx, cy, slotAngle, 3.3);
  const Point b = Polar(cx, cy, slotAngle + 180, 3.3);
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, Hex(0x2a2a2c));
  cairo_stroke(cr);
}

// An engraved rule across the plate: a dark cut with a lit lower lip.
void DrawRule(cairo_t* cr, double y) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, 22, y);
  cairo_line_to(cr, kPanelWidth - 22, y);
  SetColour(cr, Hex(0x131416));
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, 22, y + 0.65);
  cairo_line_to(cr, kPanelWidth - 22, y + 0.65);
  SetColour(cr, Hex(0xffffff, 0.09));
  cairo_stroke(cr);
}

void DrawPlate(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, kPanelWidth, kPanelHeight);
  FillVertical(cr, 0, kPanelHeight, kPlateTop, kPlateBottom);

  // A darker frame toward the edges, and a thin lit edge along top and left.
  cairo_pattern_t* vignette = cairo_pattern_create_radial(kPanelWidth / 2, kPanelHeight * 0.42, kPanelWidth * 0.55,
                                                          kPanelWidth / 2, kPanelHeight * 0.42, kPanelHeight * 0.62);
  AddStop(vignette, 0, {0, 0, 0, 0});
  AddStop(vignette, 1, {0, 0, 0, 0.22});
  cairo_rectangle(cr, 0, 0, kPanelWidth, kPanelHeight);
  cairo_set_source(cr, vignette);
  cairo_fill(cr);
  cairo_pattern_destroy(vignette);

  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 0.5, kPanelHeight);
  cairo_line_to(cr, 0.5, 0.5);
  cairo_line_to(cr, kPanelWidth, 0.5);
  SetColour(cr, Hex(0xffffff, 0.10));
  cairo_stroke(cr);
  cairo_move_to(cr, kPanelWidth - 0.5, 0);
  cairo_line_to(cr, kPanelWidth - 0.5, kPanelHeight - 0.5);
  cairo_line_to(cr, 0, kPanelHeight - 0.5);
  SetColour(cr, Hex(0x000000, 0.45));
  cairo_stroke(cr);
}

void DrawBackground(cairo_t* cr, int, const Typefaces& faces) {
  const PanelStyles styles{
      .legend = {faces.medium, 6.4, 0.5, kLegend},
      .name = {faces.bold, 7.2, 1.4, kLegend},
      .scale = {faces.medium, 7.4, 0.2, kLegend},
      .title = {faces.black, 12, 4.2, kLegend},
      .subtitle = {faces.regular, 5.8, 0.6, kLegendDim},
  };
  DrawPlate(cr);
  DrawScrew(cr, 11, 11, 30);
  DrawScrew(cr, kPanelWidth - 11, 11, -62);
  DrawScrew(cr, 11, kPanelHeight - 11, 78);
  DrawScrew(cr, kPanelWidth - 11, kPanelHeight - 11, -18);
  DrawRule(cr, 62);
  DrawRule(cr, 346);

  Text(cr, styles.legend, "OFF", kBypassRect.left - 1, kBypassRect.CentreY(), Align::kRight);
  Text(cr, styles.legend, "ON", kBypassRect.right + 1, kBypassRect.CentreY(), Align::kLeft);
  DrawMarks(cr, styles, kGainRect, kGainMarks, 35, 26);
  DrawMarks(cr, styles, kLowRect, kLowMarks, 34, 26);
  DrawMarks(cr, styles, kHighRect, kHighMarks, 34, 26);
  DrawMarks(cr, styles, kOutputRect, kOutputMarks, 34, 26);
  DrawLevelScale(cr, styles);
  for (const KnobName& name : kKnobNames) Text(cr, styles.name, name.text, name.cx, name.cy);
  for (const SelectorLegend& legend : kSelectorLegends) {
    Text(cr, styles.legend, legend.up, legend.rect.CentreX(), legend.rect.top - 3);
    Text(cr, styles.legend, legend.down, legend.rect.CentreX(), legend.rect.bottom + 3);
  }

  // The title block, centred between the word mark and the selectors' upper legends.
  const double titleY = 275.5;
  Text(cr, styles.title, "KAVR", kOverRect.CentreX(), titleY - 3.2);
  Text(cr, styles.subtitle, "SATURATING DRIVE · STEPPED TONE", kOverRect.CentreX(), titleY + 6.2);
}

// ---------------------------------------------------------------------------------------------------------
// Pixels, the quantiser and the PNG writer.

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // straight (not premultiplied) alpha, row after row
};

// Reads a cairo surface (premultiplied, native-endian ARGB) into straight RGBA.
Image ReadSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Image image{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.reserve(std::size_t(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      const auto unpremultiply = [a](unsigned c) {
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
      };
      image.pixels.push_back(
          {unpremultiply((p >> 16) & 255), unpremultiply((p >> 8) & 255), unpremultiply(p & 255), std::uint8_t(a)});
    }
  }
  return image;
}

struct IndexedImage {
  std::vector<Rgba> palette;  // entries with alpha below 255 first
  std::vector<std::uint8_t> indices;
};

std::uint32_t Pack(Rgba c) { return c.a == 0 ? 0 : (std::uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a); }

using Vec4 = std::array<double, 4>;

Vec4 Premultiplied(Rgba c) { return {c.r * c.a / 255.0, c.g * c.a / 255.0, c.b * c.a / 255.0, double(c.a)}; }

double Distance(const Vec4& p, const Vec4& q) {
  double d = 0;
  for (int i = 0; i < 4; ++i) d += (p[i] - q[i]) * (p[i] - q[i]);
  return d;
}

// A distinct colour with its number of pixels.
struct Sample {
  Vec4 value;
  double count;
};

// A box of the median cut: a run of samples, split where the two halves' squared error is least.
struct Box {
  std::size_t begin, end;
  double gain;  // by how much the best split lowers the squared error
  int axis;
  std::size_t split;
};

Box Measure(std::vector<Sample>& samples, std::size_t begin, std::size_t end) {
  Box best{begin, end, 0, 0, begin};
  double bestGain = -1;
  for (int axis = 0; axis < 4; ++axis) {
    std::sort(samples.begin() + begin, samples.begin() + end,
              [axis](const Sample& a, const Sample& b) { return a.value[axis] < b.value[axis]; });
    // Running sums of count, value and square per channel give each split's error at once.
    Vec4 total{}, totalSq{};
    double n = 0;
    for (std::size_t i = begin; i < end; ++i) {
      n += samples[i].count;
      for (int c = 0; c < 4; ++c) {
        total[c] += samples[i].value[c] * samples[i].count;
        totalSq[c] += samples[i].value[c] * samples[i].value[c] * samples[i].count;
      }
    }
    const auto error = [](const Vec4& sum, const Vec4& sumSq, double count) {
      double e = 0;
      for (int c = 0; c < 4; ++c) e += sumSq[c] - sum[c] * sum[c] / count;
      return e;
    };
    const double whole = error(total, totalSq, n);
    Vec4 left{}, leftSq{};
    double leftN = 0;
    for (std::size_t i = begin; i + 1 < end; ++i) {
      leftN += samples[i].count;
      for (int c = 0; c < 4; ++c) {
        left[c] += samples[i].value[c] * samples[i].count;
        leftSq[c] += samples[i].value[c] * samples[i].value[c] * samples[i].count;
      }
      if (samples[i].value[axis] == samples[i + 1].value[axis]) continue;
      Vec4 right, rightSq;
      for (int c = 0; c < 4; ++c) {
        right[c] = total[c] - left[c];
        rightSq[c] = totalSq[c] - leftSq[c];
      }
      const double gain = whole - error(left, leftSq, leftN) - error(right, rightSq, n - leftN);
      if (gain > bestGain) {
        bestGain = gain;
        best = {begin, end, gain, axis, i + 1};
      }
    }
  }
  std::sort(samples.begin() + begin, samples.begin() + end,
            [axis = best.axis](const Sample& a, const Sample& b) { return a.value[axis] < b.value[axis]; });
  return best;
}

Rgba Mean(std::span<const Sample> samples) {
  Vec4 sum{};
  double n = 0;
  for (const Sample& s : samples) {
    n += s.count;
    for (int c = 0; c < 4; ++c) sum[c] += s.value[c] * s.count;
  }
  const double a = sum[3] / n;
  if (a < 0.5) return {0, 0, 0, 0};
  const auto channel = [&](int c) { return std::uint8_t(std::clamp(std::lround(sum[c] / n * 255 / a), 0l, 255l)); };
  return {channel(0), channel(1), channel(2), std::uint8_t(std::lround(a))};
}

// Reduces an image to at most 256 colours. Fully transparent pixels keep an exact entry of their own.
IndexedImage Quantise(const Image& image) {
  std::unordered_map<std::uint32_t, std::size_t> distinct;
  std::vector<Sample> samples;
  std::vector<Rgba> colours;
  bool anyClear = false;
  for (const Rgba& p : image.pixels) {
    if (p.a == 0) {
      anyClear = true;
      continue;
    }
    const auto [it, added] = distinct.try_emplace(Pack(p), samples.size());
    if (added) {
      samples.push_back({Premultiplied(p), 0});
      colours.push_back(p);
    }
    samples[it->second].count += 1;
  }

  std::vector<Rgba> palette;
  if (anyClear) palette.push_back({0, 0, 0, 0});
  if (samples.size() <= 256 - palette.size()) {
    palette.insert(palette.end(), colours.begin(), colours.end());
  } else {
    std::vector<Box> boxes{Measure(samples, 0, samples.size())};
    while (boxes.size() < 256 - palette.size()) {
      const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                          [](const Box& a, const Box& b) { return a.gain < b.gain; });
      if (worst->gain <= 0) break;
      const Box box = *worst;
      *worst = Measure(samples, box.begin, box.split);
      boxes.push_back(Measure(samples, box.split, box.end));
    }
    for (const Box& box : boxes) palette.push_back(Mean(std::span(samples).subspan(box.begin, box.end - box.begin)));
  }

  std::stable_partition(palette.begin(), palette.end(), [](const Rgba& c) { return c.a < 255; });
  std::vector<Vec4> entries;
  for (const Rgba& c : palette) entries.push_back(Premultiplied(c));

  std::unordered_map<std::uint32_t, std::uint8_t> nearest;
  IndexedImage result{palette, {}};
  result.indices.reserve(image.pixels.size());
  for (const Rgba& p : image.pixels) {
    const auto [it, added] = nearest.try_emplace(Pack(p), 0);
    if (added) {
      const Vec4 v = Premultiplied(p);
      double best = Distance(v, entries[0]);
      for (std::size_t i = 1; i < entries.size(); ++i) {
        const double d = Distance(v, entries[i]);
        if (d < best) {
          best = d;
          it->second = std::uint8_t(i);
        }
      }
    }
    result.indices.push_back(it->second);
  }
  return result;
}

enum class Format { kPalette, kPaletteWithAlpha, kRgba };

bool WritePng(const std::filesystem::path& path, const Image& image, Format format) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);

  std::vector<std::uint8_t> bytes;
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  if (format == Format::kRgba) {
    for (const Rgba& p : image.pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
  } else {
    IndexedImage indexed = Quantise(image);
    bytes = std::move(indexed.indices);
    for (const Rgba& c : indexed.palette) {
      colours.push_back({c.r, c.g, c.b});
      if (c.a < 255) alphas.push_back(c.a);
    }
  }
  const std::size_t rowBytes = bytes.size() / image.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) rows.push_back(bytes.data() + y * rowBytes);

  const bool written = [&] {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8,
                 format == Format::kRgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (format != Format::kRgba) {
      png_set_PLTE(png, info, colours.data(), int(colours.size()));
      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    if (format == Format::kPaletteWithAlpha) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
  }();
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

// ---------------------------------------------------------------------------------------------------------
// The images, as the module names them: pixel size of the whole strip, frames stacked top to bottom.

struct Artwork {
  const char* file;
  int width, height, frames;
  Format format;
  void (*draw)(cairo_t*, int frame, const Typefaces&);
};

constexpr Artwork kArtwork[] = {
    {"BG@2x.png", 517, 1316, 1, Format::kPalette, DrawBackground},
    {"LEVEL@2x.png", 312, 6552, 21, Format::kPaletteWithAlpha, DrawLevelFrame},
    {"OUT@2x.png", 116, 7076, 61, Format::kPaletteWithAlpha, DrawOutputFrame},
    {"HF@2x.png", 116, 464, 4, Format::kPaletteWithAlpha, DrawHighFrame},
    {"LF@2x.png", 116, 348, 3, Format::kPaletteWithAlpha, DrawLowFrame},
    {"GAIN@2x.png", 116, 232, 2, Format::kPaletteWithAlpha, DrawGainFrame},
    {"SWH@2x.png", 64, 128, 2, Format::kPaletteWithAlpha, DrawHorizontalSelectorFrame},
    {"SWV@2x.png", 60, 120, 2, Format::kPaletteWithAlpha, DrawVerticalSelectorFrame},
    {"OVER@2x.png", 200, 48, 2, Format::kRgba, DrawWordMarkFrame},
};

Image Draw(const Artwork& art, const Typefaces& faces) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art.width, art.height);
  cairo_t* cr = cairo_create(surface);
  const double frameHeight = double(art.height) / art.frames / kPixelsPerPoint;
  for (int frame = 0; frame < art.frames; ++frame) {
    cairo_save(cr);
    cairo_scale(cr, kPixelsPerPoint, kPixelsPerPoint);
    cairo_translate(cr, 0, frame * frameHeight);
    cairo_rectangle(cr, 0, 0, art.width / kPixelsPerPoint, frameHeight);
    cairo_clip(cr);
    art.draw(cr, frame, faces);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  Image image = ReadSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTPUT_DIR\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  FontLoader loader;
  const Typefaces faces{loader.Load("Roboto-Regular.ttf"), loader.Load("Roboto-Medium.ttf"),
                        loader.Load("Roboto-Bold.ttf"), loader.Load("Roboto-Black.ttf")};
  if (!faces.regular || !faces.medium || !faces.bold || !faces.black) {
    std::cerr << "cannot read the Roboto faces in " << kFontFolder << "\n";
    return 1;
  }
  for (const Artwork& art : kArtwork) {
    if (!WritePng(folder / art.file, Draw(art, faces), art.format)) {
      std::cerr << folder / art.file << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
