#include "host/EditorGesture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostError.h"

namespace {

// More notches than a person turns in one go; the bound keeps a typing slip from running for ever.
constexpr int kMaxNotches = 1000;
// Farther than a pointer travels across any screen; the bound keeps every step of a drag a finite point.
constexpr double kMaxDragPoints = 100000;

struct GestureSyntax {
  GestureKind kind;
  std::string_view flag;
  std::string_view fields;  // the numbers, by name
  bool takesShift;          // a last field "shift" may follow
};

constexpr GestureSyntax kSyntax[] = {
    {GestureKind::Click, "--click", "X,Y", false},
    {GestureKind::DoubleClick, "--double-click", "X,Y", false},
    {GestureKind::RightClick, "--right-click", "X,Y", false},
    {GestureKind::Drag, "--drag", "X,Y,DY", true},
    {GestureKind::Wheel, "--wheel", "X,Y,NOTCHES", false},
    {GestureKind::ResizeDrag, "--resize-drag", "X,Y,DX,DY", false},
};

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

EditorGesture ParseGesture(GestureKind kind, const std::string& text) {
  const GestureSyntax& syntax =
      *std::find_if(std::begin(kSyntax), std::end(kSyntax), [kind](const auto& s) { return s.kind == kind; });
  const std::string given = std::string(syntax.flag) + " " + text;
  auto problem = [&given](const std::string& what) { return UsageError(given + ": " + what); };

  const std::vector<std::string> names = Split(syntax.fields);
  std::vector<std::string> fields = Split(text);
  EditorGesture gesture{kind, given};
  if (syntax.takesShift && fields.size() == names.size() + 1 && fields.back() == "shift") {
    gesture.shift = true;
    fields.pop_back();
  }
  if (fields.size() != names.size())
    throw problem("expected " + std::string(syntax.fields) + (syntax.takesShift ? "[,shift]" : ""));

  std::vector<double> numbers;
  for (size_t i = 0; i < fields.size(); ++i) {
    const double number = ParseNumber(fields[i]);
    if (std::isnan(number)) throw problem(names[i] + " is " + NumberProblem(fields[i]));
    numbers.push_back(number);
  }
  // Where it starts lies in the editor; where a drag goes may lie beyond it, as the pointer may.
  for (size_t i = 0; i < 2; ++i)
    if (numbers[i] < 0)
      throw problem(names[i] + " is negative: points count from the editor's top-left corner");
  gesture.x = float(numbers[0]);
  gesture.y = float(numbers[1]);

  const auto distance = [&](size_t i) {
    if (std::abs(numbers[i]) > kMaxDragPoints)
      throw problem(names[i] + " must be a distance from -" + std::to_string(int(kMaxDragPoints)) + " to " +
                    std::to_string(int(kMaxDragPoints)) + " points");
    return float(numbers[i]);
  };
  switch (kind) {
    case GestureKind::Drag:
      gesture.dy = distance(2);
      break;
    case GestureKind::Wheel:
      if (numbers[2] != std::floor(numbers[2]) || std::abs(numbers[2]) > kMaxNotches)
        throw problem("NOTCHES must be a whole number from -" + std::to_string(kMaxNotches) + " to " +
                      std::to_string(kMaxNotches));
      gesture.notches = int(numbers[2]);
      break;
    case GestureKind::ResizeDrag:
      gesture.dx = distance(2);
      gesture.dy = distance(3);
      break;
    default:
      break;
  }
  return gesture;
}
