/*
 * Implements the graphics object. It owns the controls, plus an optional corner resizer and bubble
 * kept outside the list, and it loads images through a cache shared with every other instance. A
 * press hit-tests the resizer first, then the controls from last added to first. It captures the
 * hit control and opens a host gesture for its parameter, and the release closes the gesture and
 * hides the bubble. Drawing goes in list order, then the resizer, then the bubble on top.
 */
#include "platform/igraphics/IGraphics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/igraphics/Fonts.h"
#include "platform/iplug/IGEditorDelegate.h"

namespace iplug::igraphics {

namespace {

// Decoded images by name and scale, shared by every live graphics object and emptied with the last one.
struct BitmapCache {
  std::mutex mutex;
  // Number of live graphics objects; the destructor that brings it to 0 empties the images.
  int users = 0;
  // Keyed by file name and scale, so the 1x and 2x images of one name are cached apart.
  std::map<std::pair<std::string, int>, std::shared_ptr<const APIBitmap>> images;
};

BitmapCache& Cache() {
  static BitmapCache cache;
  return cache;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Scale 1: the name unchanged; any other: "@<scale>x" before the extension.
std::string ScaledFileName(const std::string& fileName, int scale) {
  if (scale == 1) return fileName;
  const size_t dot = fileName.rfind('.');
  const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
  return stem + "@" + std::to_string(scale) + "x" + extension;
}

// The target first, then 3 unless that was the target, then each lower scale down to 1 except the target.
std::vector<int> LookupOrder(int target) {
  // For example, target 2 gives 2, 3, 1; target 1 gives 1, 3, 2; target 4 gives 4, 3, 2, 1.
  std::vector<int> order{target};
  for (int scale = 3; scale >= 1; --scale)
    if (scale != target) order.push_back(scale);
  return order;
}

uint32_t ModifierKeys(const IMouseMod& mod) {
  // Only shift, control and alt go into the host's button offer.
  return (mod.S ? IGEditorDelegate::kModShift : 0u) | (mod.C ? IGEditorDelegate::kModControl : 0u) |
         (mod.A ? IGEditorDelegate::kModAlt : 0u);
}

}  // namespace

// The scale can later move only between half and twice the scale the editor opened with.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
    : delegate(delegate),
      width(width),
      height(height),
      fps(fps),
      drawScale(scale),
      minScale(scale / 2.f),
      maxScale(scale * 2.f) {
  std::lock_guard<std::mutex> lock(Cache().mutex);
  // Counted under the cache's lock, as the destructor's count is.
  ++Cache().users;
}

IGraphics::~IGraphics() {
  std::lock_guard<std::mutex> lock(Cache().mutex);
  if (--Cache().users == 0) Cache().images.clear();
}

void IGraphics::AddCornerResizer(EUIResizerMode mode, bool relayout, const IColor& color,
                                 const IColor& mouseOverColor, const IColor& dragColor, float size) {
  // Only the first call takes effect; later calls leave the mode, colours and relayout setting as
  // they were.
  if (cornerResizer) return;
  layoutOnResize = relayout;
  cornerResizer = std::make_unique<ICornerResizerControl>(mode, size, color, mouseOverColor, dragColor);
  cornerResizer->Attach(*this, delegate, kNoTag, "");
  cornerResizer->OnInit();
}

void IGraphics::AddBackground(const char* fileName) {
  auto background = std::make_unique<IBitmapControl>(0.f, 0.f, FetchBitmap(fileName, 1, false, 0));
  background->Attach(*this, delegate, kNoTag, "");
  background->OnInit();
  // Put at the front of the list, so it draws first and is hit-tested last.
  controls.insert(controls.begin(), std::move(background));
}

void IGraphics::AddBubble(const TextStyle& style) {
  bubble = std::make_unique<IBubbleControl>(style);
  bubble->Attach(*this, delegate, kNoTag, "");
  bubble->OnInit();
}

bool IGraphics::AddFont(const char* fontID, const char* fileName) {
  // Passed the upper-cased name and the name as given, as a TTF resource; no bytes or an unusable
  // face give false.
  std::vector<unsigned char> bytes = LoadResourceBytes(UpperCase(fileName), fileName, "TTF");
  return !bytes.empty() && RegisterFont(fontID, std::move(bytes));
}

std::shared_ptr<const APIBitmap> IGraphics::FindOrLoadBitmap(const std::string& fileName, int scale,
                                                             bool& decoded) {
  BitmapCache& cache = Cache();
  const auto key = std::make_pair(fileName, scale);
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Only the lookup holds the lock; reading and decoding the file run without it.
    if (auto found = cache.images.find(key); found != cache.images.end()) return found->second;
  }
  const std::string scaledName = ScaledFileName(fileName, scale);
  const std::vector<unsigned char> bytes = LoadResourceBytes(UpperCase(scaledName), scaledName, "PNG");
  if (bytes.empty()) return nullptr;
  std::shared_ptr<const APIBitmap> image = DecodeBitmap(bytes, scale);
  if (!image) return nullptr;
  // Set only on a real decode, not on a cache hit, for the fetch record.
  decoded = true;
  std::lock_guard<std::mutex> lock(cache.mutex);
  // If another caller stored this key meanwhile, emplace keeps that image and returns it, and this
  // decoded one is dropped.
  return cache.images.emplace(key, std::move(image)).first->second;
}

BitmapRef IGraphics::FetchBitmap(const char* fileName, int frames, bool framesHorizontal, int targetScale) {
  // 0 means the screen scale rounded up, at least 1: 1.5 gives 2 and 0.5 gives 1.
  if (targetScale == 0) targetScale = std::max(1, int(std::ceil(screenScale)));
  FetchRecord record{fileName, targetScale, 0, 0, false};
  BitmapRef result;
  result.name = fileName;
  for (int scale : LookupOrder(targetScale)) {
    ++record.lookups;
    // The first scale found wins. Width and height come out in points, so a 200-pixel-wide @2x
    // strip is 100 wide.
    if (auto image = FindOrLoadBitmap(fileName, scale, record.decoded)) {
      record.foundScale = scale;
      result.bitmap = std::move(image);
      result.width = result.bitmap->WidthPixels() / scale;
      result.height = result.bitmap->HeightPixels() / scale;
      result.frames = frames;
      result.framesHorizontal = framesHorizontal;
      break;
    }
  }
  // Every fetch is recorded, found or not; when nothing is found the result holds only the name.
  fetchRecords.push_back(record);
  return result;
}

IControl* IGraphics::AddControl(std::unique_ptr<IControl> control, int tag, const char* group) {
  IControl* added = control.get();
  added->Attach(*this, delegate, tag, group);
  // OnInit runs after Attach, so it can already use GetUI and GetParam.
  added->OnInit();
  controls.push_back(std::move(control));
  SetAllDirty();
  return added;
}

int IGraphics::WindowWidth() const {
  // For example, 400 points at draw scale 1.5 is 600 window units.
  return WholeSize(double(float(width) * drawScale));
}
int IGraphics::WindowHeight() const {
  return WholeSize(double(float(height) * drawScale));
}

void IGraphics::Resize(int newWidth, int newHeight, float newScale) {
  // What is not a size or a scale leaves the editor's own.
  if (newWidth > 0 && newHeight > 0) {
    width = newWidth;
    height = newHeight;
  }
  // NaN leaves the scale alone; anything else, infinities included, is clamped into [minScale,
  // maxScale].
  if (!std::isnan(newScale)) drawScale = std::clamp(newScale, minScale, maxScale);
  // The resizer moves to its new corner before the platform resize and the redraw.
  if (cornerResizer) cornerResizer->Reposition();
  PlatformResize();
  SetAllDirty();
  // The layout runs again only when AddCornerResizer asked for it.
  if (layoutOnResize) delegate.RunLayout(this);
  delegate.EditorResized(width, height, drawScale);
}

void IGraphics::SetScreenScale(float scale) {
  // Non-finite, zero, negative or unchanged scales return at once, so no images are fetched again.
  if (!std::isfinite(scale) || scale <= 0.f || scale == screenScale) return;
  screenScale = scale;
  // Only listed controls are told; the resizer and the bubble are not in the list.
  for (auto& control : controls) control->OnRescale();
  PlatformResize();
  SetAllDirty();
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalized) {
  // Every control bound to the index is updated, so several controls can mirror one parameter.
  for (auto& control : controls)
    if (control->GetParamIdx() == paramIdx) control->SetValueFromDelegate(normalized);
}

void IGraphics::ShowBubble(const IControl& caller, const std::string& text) {
  if (bubble) bubble->Show(caller, text);
}

void IGraphics::HideBubble() {
  if (bubble) bubble->Hide();
}

void IGraphics::OnIdle() {
  // While a control is held the bubble stays. A release hides it through ReleaseCapture, so this
  // times out bubbles shown without a press, such as by the wheel.
  if (bubble && captured == nullptr && bubble->HasStoodItsTime()) bubble->Hide();
}

IControl* IGraphics::HitTest(float x, float y) const {
  // The resizer sits above every control and is tried first. Controls are tried from last added to
  // first, the reverse of draw order.
  if (cornerResizer && cornerResizer->IsHit(x, y)) return cornerResizer.get();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it)
    if ((*it)->IsHit(x, y)) return it->get();
  return nullptr;
}

IControl* IGraphics::BeginPress(float x, float y, const IMouseMod& mod) {
  lastX = x;
  lastY = y;
  IControl* control = HitTest(x, y);
  if (control == nullptr) return nullptr;
  const int paramIdx = control->GetParamIdx();
  // When the host takes the press, the control sees nothing and no capture begins.
  if (paramIdx >= 0 && delegate.OfferButtonPressToHost(paramIdx, ModifierKeys(mod))) return nullptr;
  // A right press never captures: it goes to the context menu, and that result is ignored.
  if (mod.R) {
    control->OnContextMenu(x, y);
    return nullptr;
  }
  captured = control;
  // Opens the host gesture that ReleaseCapture closes, so each capture pairs one begin with one
  // end.
  if (paramIdx >= 0) delegate.BeginInformHostOfParamChange(paramIdx);
  return control;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (IControl* control = BeginPress(x, y, mod)) control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  if (IControl* control = BeginPress(x, y, mod)) control->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  ReleaseCapture(x, y, mod);
}

void IGraphics::ReleaseCapture(float x, float y, const IMouseMod& mod) {
  // Cleared before OnMouseUp runs, so the control is no longer captured while it handles the
  // release.
  IControl* control = std::exchange(captured, nullptr);
  if (control == nullptr) return;
  control->OnMouseUp(x, y, mod);
  if (control->GetParamIdx() >= 0) delegate.EndInformHostOfParamChange(control->GetParamIdx());
  HideBubble();
}

void IGraphics::OnMouseDrag(float x, float y, const IMouseMod& mod) {
  // A pointer beyond every number (a scripted host's) has no position to move from or to.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const float dX = x - lastX;
  const float dY = y - lastY;
  lastX = x;
  lastY = y;
  // A drag with no movement is not passed on.
  if (captured != nullptr && (dX != 0.f || dY != 0.f)) captured->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float notches) {
  // The wheel is ignored while a control is held.
  if (captured != nullptr) return;
  if (IControl* control = HitTest(x, y)) control->OnMouseWheel(x, y, mod, notches);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
  lastX = x;
  lastY = y;
  if (captured != nullptr) return;
  // A bubble shown by the wheel goes once the pointer moves on.
  HideBubble();
  if (!hoverTracking) return;
  IControl* control = HitTest(x, y);
  // The old control hears OnMouseOut only when the pointer has left it; moving within one control
  // only calls OnMouseOver again.
  if (control != mouseOver && mouseOver != nullptr) mouseOver->OnMouseOut();
  mouseOver = control;
  if (control != nullptr) control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
  // mouseOver is cleared before the callback runs.
  if (mouseOver != nullptr) std::exchange(mouseOver, nullptr)->OnMouseOut();
}

// Order gives the layers: the list, then the resizer, then the bubble on top.
void IGraphics::DrawControls() {
  for (auto& control : controls) control->Draw(*this);
  if (cornerResizer) cornerResizer->Draw(*this);
  if (bubble) bubble->Draw(*this);
  dirty = false;
}

}  // namespace iplug::igraphics
