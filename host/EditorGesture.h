// One mouse gesture of the `editor` command, as given on its command line: where it starts, in points of
// the unscaled editor, and how far it goes.
#pragma once

#include <string>

enum class GestureKind { Click, DoubleClick, RightClick, Drag, Wheel, ResizeDrag };

struct EditorGesture {
  GestureKind kind;
  std::string given;  // the option as given ("--click 128,31"), for messages
  float x = 0, y = 0;
  float dx = 0, dy = 0;  // Drag: dy; ResizeDrag: both
  int notches = 0;       // Wheel: positive away from the user
  bool shift = false;    // Drag
};

// The option's value ("X,Y", "X,Y,DY[,shift]", ...); throws UsageError naming what is wrong.
EditorGesture ParseGesture(GestureKind kind, const std::string& text);
